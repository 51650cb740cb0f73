#include "ui/sheets/sheets.hpp"

#include "ui/sheets/sheet_window.hpp"

namespace morvela {

void registerSheets() {
    // One line per sheet view: registerSheetView(PresentedSheet::…, builder).
}

}  // namespace morvela
