#include "engine/source_reader.h"

#include <new>
#include <stdexcept>
#include <system_error>

SourceReader::SourceReader(platform::File& source, size_t bufferBytes, uint8_t* first)
    : m_source(source), m_bufferBytes(bufferBytes) {
    m_slots[0].data = first;
    try {
        m_second.resize(bufferBytes);
        m_slots[1].data = m_second.data();
        m_thread = std::thread(&SourceReader::ReadAhead, this);
    } catch (const std::bad_alloc&) {
        // No second buffer: Next() reads each buffer itself.
    } catch (const std::length_error&) {
    } catch (const std::system_error&) {
        // No thread: the same.
    }
}

SourceReader::~SourceReader() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

// The slot is the reader's while it is not full, so no lock is needed here.
void SourceReader::ReadInto(Slot& slot) {
    slot.n = m_source.Read(slot.data, m_bufferBytes);
    slot.readFailed = m_source.ReadFailed();
}

void SourceReader::ReadAhead() {
    for (size_t k = 0;; k ^= 1) {
        Slot& slot = m_slots[k];
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [&] { return m_quit || !slot.full; });
            if (m_quit) return;
        }
        ReadInto(slot);
        const bool last = slot.n == 0 || slot.readFailed;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            slot.full = true;
        }
        m_changed.notify_all();
        // Nothing follows the end of the file or a failed read.
        if (last) return;
    }
}

SourceReader::Slot& SourceReader::TakeReadAhead() {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_handed) {
        m_slots[m_next ^ 1].full = false;
        m_changed.notify_all();
    }
    Slot& slot = m_slots[m_next];
    m_changed.wait(lock, [&] { return slot.full; });
    m_next ^= 1;
    m_handed = true;
    return slot;
}

SourceReader::Buffer SourceReader::Next() {
    if (m_ended) return {nullptr, 0, m_failed};
    Slot* slot = &m_slots[0];
    if (m_thread.joinable()) {
        slot = &TakeReadAhead();
    } else {
        ReadInto(*slot);
    }
    m_failed = slot->readFailed;
    m_ended = slot->n == 0 || m_failed;
    return {slot->data, slot->n, m_failed};
}
