// Reads a file buffer by buffer, one buffer ahead on a thread of its own,
// so that reading the next buffer overlaps the work on this one. Each
// buffer holds what a read of the buffer size would have given at that
// point, in order; a failed read ends the stream.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/platform.h"

class SourceReader {
public:
    struct Buffer {
        uint8_t* data = nullptr;  // ours until the next call of Next()
        size_t n = 0;             // 0 at the end of the file
        bool readFailed = false;
    };

    // `first` (at least `bufferBytes` long) is one of the two buffers; the
    // other is our own. Without memory or a thread for it, every read
    // happens in Next() instead, into `first`. `source` is not to be used
    // by anyone else until the reader is gone.
    SourceReader(platform::File& source, size_t bufferBytes, uint8_t* first);
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // Gives the previous buffer back and hands out the next one. After the
    // end of the file or a failed read, only empty buffers follow.
    Buffer Next();

private:
    struct Slot {
        uint8_t* data = nullptr;
        size_t n = 0;
        bool readFailed = false;
        bool full = false;
    };

    void ReadInto(Slot& slot);
    void ReadAhead();
    Slot& TakeReadAhead();

    platform::File& m_source;
    const size_t m_bufferBytes;
    std::vector<uint8_t> m_second;
    Slot m_slots[2];
    size_t m_next = 0;      // the slot Next() hands out
    bool m_handed = false;  // a slot is out with the caller
    bool m_ended = false;   // the last buffer has been handed out
    bool m_failed = false;

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_quit = false;
    std::thread m_thread;
};
