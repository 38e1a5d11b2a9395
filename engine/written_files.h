// What a job has written, to be put on the disk before anything it
// replaces is deleted: each file by its identity (so that a name given to
// another file meanwhile is not vouched for), and every folder that got a
// new name.
#pragma once

#include <string>
#include <vector>

#include "platform/file_events.h"
#include "platform/file_identity.h"

class WrittenFiles {
public:
    explicit WrittenFiles(platform::IFileEvents* events) : m_events(events) {}

    // A file the job created or wrote; its folder got a new name.
    void AddFile(const std::string& path, const platform::FileIdentity& identity);
    // The same, asking the file system for the identity; false when the
    // file cannot be found.
    bool AddFile(const std::string& path);
    // A folder whose entries changed (a rename into it, a folder made in it).
    void AddFolder(const std::string& folder);

    // Syncs every file (opened anew: what several handles and names wrote
    // goes with it), then every folder. False at the first failure; the
    // caller then deletes nothing.
    bool SyncAll() const;

    // Removes every file the job wrote, while its name still leads to it:
    // what a failed job made that nothing can finish.
    void RemoveAll() const;

private:
    struct Entry {
        std::string path;
        platform::FileIdentity identity;
    };
    platform::IFileEvents* m_events;
    std::vector<Entry> m_files;
    std::vector<std::string> m_folders;
};
