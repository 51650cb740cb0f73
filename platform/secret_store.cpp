#include "platform/secret_store.hpp"

#include <libsecret/secret.h>

#include <optional>

namespace morvela {

namespace {

// Generic items, found by their two attributes whatever schema name another tool stored them
// with.
const SecretSchema* genericSchema() {
    static const SecretSchema schema = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

std::shared_ptr<SecretStore>& installedStore() {
    static std::shared_ptr<SecretStore> store;
    return store;
}


// Items of the search, or none when the Secret Service could not be asked. `unlock` lets the
// service unlock locked items (which may need a prompt the desktop shows; without one the
// items stay locked).
std::optional<GList*> search(GHashTable* attributes, int flags) {
    GError* error = nullptr;
    GList* items = secret_service_search_sync(nullptr, genericSchema(), attributes,
                                              static_cast<SecretSearchFlags>(flags), nullptr, &error);
    g_hash_table_unref(attributes);
    if (error) {
        // The message may name the bus or the collection, never the secret; it is not kept.
        g_error_free(error);
        g_list_free_full(items, g_object_unref);
        return std::nullopt;
    }
    return items;
}

GHashTable* attributesOf(const std::string& service, const std::string* account) {
    return account ? secret_attributes_build(genericSchema(), "service", service.c_str(), "account",
                                             account->c_str(), nullptr)
                   : secret_attributes_build(genericSchema(), "service", service.c_str(), nullptr);
}

// Whether no item matching the attributes is left, locked ones included; false when the
// service could not be asked.
bool noneLeft(const std::string& service, const std::string* account) {
    const auto items = search(attributesOf(service, account), SECRET_SEARCH_ALL);
    if (!items) return false;
    const bool none = *items == nullptr;
    g_list_free_full(*items, g_object_unref);
    return none;
}

}  // namespace

SecretRead LibsecretStore::read(const std::string& service, const std::string& account) {
    const auto items = search(attributesOf(service, &account), SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    if (!items) return {std::nullopt, true};
    if (!*items) return {};
    // A locked keyring is not an empty one: the caller must be able to tell the two apart.
    auto* item = static_cast<SecretItem*>((*items)->data);
    SecretRead out{std::nullopt, true};
    if (!secret_item_get_locked(item)) {
        if (SecretValue* value = secret_item_get_secret(item)) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            out = SecretRead{std::string(bytes ? bytes : "", bytes ? length : 0), false};
            secret_value_unref(value);
        }
    }
    g_list_free_full(*items, g_object_unref);
    return out;
}

bool LibsecretStore::store(const std::string& service, const std::string& account, const std::string& value) {
    SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
    const std::string label = "Morvela: " + account;
    GError* error = nullptr;
    // The Secret Service replaces an item with the same attributes in the same call, so a
    // refused store leaves the previous item in place.
    const gboolean ok = secret_password_store_binary_sync(genericSchema(), SECRET_COLLECTION_DEFAULT,
                                                          label.c_str(), secret, nullptr, &error, "service",
                                                          service.c_str(), "account", account.c_str(), nullptr);
    secret_value_unref(secret);
    if (error) g_error_free(error);
    return ok && !error;
}

// Clearing skips locked items, so success is judged by what is left afterwards.
bool LibsecretStore::remove(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    secret_password_clear_sync(genericSchema(), nullptr, &error, "service", service.c_str(), "account",
                               account.c_str(), nullptr);
    if (error) g_error_free(error);
    return noneLeft(service, &account);
}

bool LibsecretStore::removeAll(const std::string& service) {
    GError* error = nullptr;
    secret_password_clear_sync(genericSchema(), nullptr, &error, "service", service.c_str(), nullptr);
    if (error) g_error_free(error);
    return noneLeft(service, nullptr);
}

SecretRead MemorySecretStore::read(const std::string& service, const std::string& account) {
    ++reads;
    if (unavailable) return {std::nullopt, true};
    auto it = items.find({service, account});
    if (it == items.end()) return {};
    return {it->second, false};
}

bool MemorySecretStore::store(const std::string& service, const std::string& account, const std::string& value) {
    if (unavailable || refuseStores) return false;
    items[{service, account}] = value;
    return true;
}

bool MemorySecretStore::remove(const std::string& service, const std::string& account) {
    if (unavailable) return false;
    items.erase({service, account});
    return true;
}

bool MemorySecretStore::removeAll(const std::string& service) {
    if (unavailable) return false;
    std::erase_if(items, [&](const auto& item) { return item.first.first == service; });
    return true;
}

SecretStore& systemSecretStore() {
    auto& store = installedStore();
    if (!store) store = std::make_shared<LibsecretStore>();
    return *store;
}

namespace {
std::uint64_t& revision() {
    static std::uint64_t value = 0;
    return value;
}
}  // namespace

void setSystemSecretStore(std::shared_ptr<SecretStore> store) {
    installedStore() = std::move(store);
    noteSecretStoreWrite();
}

std::uint64_t secretStoreRevision() { return revision(); }

void noteSecretStoreWrite() { ++revision(); }

}  // namespace morvela
