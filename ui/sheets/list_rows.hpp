// The list sheets' rows: the label their texts are drawn in, and keeping a list view's model in
// step with a list of records without redrawing what stayed:
// only the run between the unchanged head and the unchanged tail is replaced, so the rows
// already drawn and the scroll position survive a new entry or a removed one.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/stringlist.h>

#include <string>
#include <vector>

namespace morvela::ui {

// A row's text: plain (never markup), leading-aligned and cut with an ellipsis; on one line, or
// wrapped onto at most `lines` lines.
inline Gtk::Label* rowLabel(int lines = 1) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    if (lines > 1) {
        label->set_wrap(true);
        label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
        label->set_lines(lines);
    } else {
        label->set_single_line_mode(true);
    }
    return label;
}

// `before` is what the model showed, `after` what it must show (the view's records must already
// hold `after`, since rows are drawn from them); `idOf` gives a record's identity text. With
// `redrawAll` every row is replaced, e.g. when the language changed.
template <class T, class IdOf>
void syncRows(Gtk::StringList& model, const std::vector<T>& before, const std::vector<T>& after,
              bool redrawAll, IdOf idOf) {
    const std::size_t n = before.size(), m = after.size();
    std::size_t head = 0, tail = 0;
    if (!redrawAll) {
        while (head < n && head < m && before[head] == after[head]) ++head;
        while (tail < n - head && tail < m - head && before[n - 1 - tail] == after[m - 1 - tail]) ++tail;
    }
    if (head + tail == n && head + tail == m && !redrawAll) return;
    std::vector<Glib::ustring> ids;
    ids.reserve(m - head - tail);
    for (std::size_t i = head; i < m - tail; ++i) ids.emplace_back(idOf(after[i]));
    model.splice(static_cast<guint>(head), static_cast<guint>(n - head - tail), ids);
}

}  // namespace morvela::ui
