#include "engine/written_files.h"

#include <algorithm>

#include "common/paths.h"
#include "platform/file_identity.h"
#include "platform/platform.h"

void WrittenFiles::AddFile(const std::string& path, const platform::FileIdentity& identity) {
    const auto same = [&](const Entry& entry) { return entry.identity == identity; };
    if (std::none_of(m_files.begin(), m_files.end(), same)) m_files.push_back({path, identity});
    AddFolder(paths::FolderOrCurrent(path));
}

bool WrittenFiles::AddFile(const std::string& path) {
    platform::FileIdentity identity;
    if (!platform::QueryFileIdentity(path, identity)) return false;
    AddFile(path, identity);
    return true;
}

void WrittenFiles::AddFolder(const std::string& folder) {
    const std::string plain = paths::WithoutTrailingSeparator(folder.empty() ? "." : folder);
    const auto same = [&](const std::string& known) { return paths::SameSpelling(known, plain); };
    if (std::none_of(m_folders.begin(), m_folders.end(), same)) m_folders.push_back(plain);
}

void WrittenFiles::RemoveAll() const {
    for (const Entry& entry : m_files) {
        platform::FileIdentity now;
        if (platform::QueryFileIdentity(entry.path, now) && now == entry.identity)
            platform::RemoveFile(entry.path, m_events);
    }
}

bool WrittenFiles::SyncAll() const {
    for (const Entry& entry : m_files) {
        if (!platform::SyncFileAt(entry.path, entry.identity, m_events)) return false;
    }
    for (const std::string& folder : m_folders) {
        if (!platform::SyncFolder(folder, m_events)) return false;
    }
    return true;
}
