#include "common/file_info.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "common/little_endian.h"

const char RECORD_SIGNATURE[] = "KMR-Splitter-Quil's-Tools";

static_assert(sizeof RECORD_SIGNATURE == kSignatureCompareBytes, "the terminator is part of the comparison");

void CountedText::Assign(const char* bytes, uint32_t count) {
    if (count == 0) {
        Clear();
        return;
    }
    auto buffer = std::make_unique<char[]>(size_t{count} + 1);  // zeroed: the terminator is in place
    std::memcpy(buffer.get(), bytes, count);
    data = std::move(buffer);
    length = count;
}

void CountedText::Clear() {
    data.reset();
    length = 0;
}

namespace {

// Texts are read in pieces of this size, so that memory follows the bytes
// that are really there rather than a stored length.
constexpr size_t kTextReadChunk = 64 * 1024;

// Moves record fields between memory and their stored form. Writing appends
// to an in-memory image (written with one File::Write); reading takes bytes
// from a file and never asks for more than the bytes known to remain.
// After the first failure every further transfer does nothing.
class RecordTransfer {
public:
    explicit RecordTransfer(std::vector<uint8_t>& image) : m_image(&image) {}
    // Writing that only counts the bytes.
    RecordTransfer() : m_counting(true) {}
    RecordTransfer(platform::File& file, std::optional<uint64_t> remaining, RecordTexts texts = RecordTexts::Keep)
        : m_file(&file), m_remaining(remaining), m_texts(texts) {}

    bool Writing() const { return m_image != nullptr || m_counting; }
    bool Ok() const { return m_ok; }
    // Bytes written (or counted) so far.
    uint64_t Transferred() const { return m_transferred; }

    void Bytes(void* field, size_t n) {
        if (!m_ok) return;
        if (Writing()) {
            const auto* bytes = static_cast<const uint8_t*>(field);
            if (m_image != nullptr) m_image->insert(m_image->end(), bytes, bytes + n);
            m_transferred += n;
        } else {
            ReadExactly(field, n);
        }
    }

    // Little-endian, whatever the host's order.
    template <typename T>
    void Integer(T& value) {
        uint8_t stored[sizeof(T)];
        if (Writing()) {
            StoreLittleEndian(stored, value);
            Bytes(stored, sizeof stored);
            return;
        }
        Bytes(stored, sizeof stored);
        if (m_ok) value = LoadLittleEndian<T>(stored);
    }

    // The length word, then exactly that many bytes.
    void Text(CountedText& text) {
        if (Writing()) {
            if (text.length != 0 && !text.data) {
                m_ok = false;
                return;
            }
            uint32_t length = text.length;
            Integer(length);
            Bytes(text.data.get(), text.length);
            return;
        }
        uint32_t length = 0;
        Integer(length);
        if (!m_ok) return;
        if (length == 0) {
            text.Clear();
            return;
        }
        if (m_texts == RecordTexts::Skip) return SkipText(length);
        if (length > kMaxRecordTextBytes) {
            m_ok = false;
            return;
        }
        ReadText(text, length);
    }

private:
    bool Fits(uint64_t n) const { return !m_remaining || n <= *m_remaining; }

    void Consumed(size_t n) {
        if (m_remaining) *m_remaining -= n;
    }

    void ReadExactly(void* field, size_t n) {
        if (!Fits(n)) {
            m_ok = false;
            return;
        }
        size_t got = m_file->Read(field, n);
        Consumed(got);
        if (got != n) m_ok = false;
    }

    // Past the text without reading it; only where the file's size shows
    // that the text is there.
    void SkipText(uint32_t length) {
        uint64_t position = 0;
        if (!m_remaining || !Fits(length) || !m_file->QueryPosition(position) ||
            !m_file->Seek(position + length)) {
            m_ok = false;
            return;
        }
        Consumed(length);
    }

    void ReadText(CountedText& text, uint32_t length) {
        if (!Fits(length)) {
            m_ok = false;
            return;
        }
        if (length == 0) {
            text.Clear();
            return;
        }
        // Grown as the file proves that it holds the bytes, doubling; memory
        // that cannot be had makes the record unreadable, as a text cut
        // short does (without an exception: the self-joining program reads
        // its record this way and is built without them).
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;  // with room for the terminator
        size_t have = 0;
        while (m_ok && have < length) {
            const size_t chunk = std::min<size_t>(kTextReadChunk, length - have);
            if (have + chunk + 1 > capacity) {
                const size_t grown = std::min<size_t>(size_t{length} + 1, std::max(2 * capacity, have + chunk + 1));
                std::unique_ptr<char[]> larger(new (std::nothrow) char[grown]);
                if (!larger) {
                    m_ok = false;
                    return;
                }
                if (have > 0) std::memcpy(larger.get(), bytes.get(), have);
                bytes = std::move(larger);
                capacity = grown;
            }
            ReadExactly(bytes.get() + have, chunk);
            have += chunk;
        }
        if (!m_ok) return;
        bytes[length] = '\0';
        text.data = std::move(bytes);
        text.length = length;
    }

    std::vector<uint8_t>* m_image = nullptr;
    bool m_counting = false;
    uint64_t m_transferred = 0;
    platform::File* m_file = nullptr;
    std::optional<uint64_t> m_remaining;
    RecordTexts m_texts = RecordTexts::Keep;
    bool m_ok = true;
};

// The stored order. Both directions walk this one list, so writer and
// reader cannot disagree about the layout.
bool WalkRecord(RecordTransfer& t, FileInfoRecord& r) {
    t.Integer(r.versionMajor);
    t.Integer(r.versionMinor);
    t.Bytes(r.baseName, sizeof r.baseName);
    t.Integer(r.pieceCount);
    t.Integer(r.dataStart);
    t.Integer(r.originalSize);
    t.Integer(r.encrypted);
    t.Bytes(r.signature, sizeof r.signature);
    // Anything but a first piece stops here, before a text length is read.
    if (!t.Ok() || !SignatureMatches(r)) return false;
    t.Bytes(r.originalName, sizeof r.originalName);
    t.Integer(r.originalCrc);
    t.Integer(r.crcEnabled);
    t.Integer(r.cipherKind);
    t.Integer(r.reservedByte);
    t.Integer(r.overwriteExisting);
    t.Integer(r.compressed);
    t.Integer(r.licenseEnabled);
    t.Text(r.licenseText);
    t.Text(r.licenseTitle);
    t.Integer(r.commentEnabled);
    t.Text(r.commentText);
    t.Text(r.commentTitle);
    t.Integer(r.silentJoin);
    t.Integer(r.autorunEnabled);
    t.Text(r.autorunCommand);
    t.Integer(r.recordLength);
    return t.Ok();
}

bool TextsFit(const FileInfoRecord& r) {
    for (const CountedText* text : {&r.licenseText, &r.licenseTitle, &r.commentText, &r.commentTitle, &r.autorunCommand})
        if (text->length > kMaxRecordTextBytes) return false;
    return true;
}

// The record's stored bytes. False, and nothing to write, when the
// signature is not in place (nobody could read the record back) or the
// texts are longer than a reader accepts.
bool BuildImage(FileInfoRecord& r, std::vector<uint8_t>& image) {
    if (!TextsFit(r)) return false;
    r.reservedByte = 0;
    r.recordLength = static_cast<uint32_t>(StoredRecordLength(r));
    image.clear();
    image.reserve(r.recordLength);
    RecordTransfer t(image);
    return WalkRecord(t, r);
}

bool FinishRead(bool walked, FileInfoRecord& r) {
    const bool valid = RecordIsValid(walked, r);
    if (!valid) r.pieceCount = -1;
    return valid;
}

bool WriteAt(platform::File& file, FileInfoRecord& r) {
    std::vector<uint8_t> image;
    if (!BuildImage(r, image)) return false;
    // Flushed at once, so that a failed record write is reported here.
    return file.Write(image.data(), image.size()) && file.Flush();
}

bool ReadAt(platform::File& file, FileInfoRecord& r, RecordTexts texts) {
    uint64_t position = 0;
    uint64_t size = 0;
    std::optional<uint64_t> remaining;
    if (file.IsOpen() && file.QueryPosition(position) && file.QuerySize(size)) {
        remaining = size >= position ? size - position : 0;
    }
    RecordTransfer t(file, remaining, texts);
    return FinishRead(WalkRecord(t, r), r);
}

bool AppendTo(const std::string& path, FileInfoRecord& r) {
    std::vector<uint8_t> image;
    if (!BuildImage(r, image)) return false;
    platform::File file;
    if (!file.Open(path, platform::OpenMode::Append)) return false;
    bool written = file.Write(image.data(), image.size());
    bool closed = file.Close();
    return written && closed;
}

// The record at the end of `file` (size `size`), found through the length
// word in its last four bytes.
bool ReadTrailer(platform::File& file, uint64_t size, FileInfoRecord& r) {
    if (size < 4 || !file.Seek(size - 4)) return false;
    uint32_t length = 0;
    RecordTransfer lengthWord(file, uint64_t{4});
    lengthWord.Integer(length);
    if (!lengthWord.Ok() || length < kEmptyRecordLength || length > size) return false;
    if (!file.Seek(size - length)) return false;
    RecordTransfer t(file, uint64_t{length});
    return WalkRecord(t, r);
}

bool ReadFromEnd(const std::string& path, FileInfoRecord& r) {
    uint64_t size = GetFileSizeByName(path);
    platform::File file;
    if (!file.Open(path, platform::OpenMode::Read)) return FinishRead(false, r);
    bool walked = ReadTrailer(file, size, r);
    file.Close();
    return FinishRead(walked, r);
}

}  // namespace

void InitFileInfo(FileInfoRecord& record) {
    record = FileInfoRecord();  // zero everywhere, texts released
    record.versionMajor = 3;
    record.versionMinor = 1;
    record.crcEnabled = 1;
}

void FreeFileInfo(FileInfoRecord& record) {
    record.licenseTitle.Clear();
    record.licenseText.Clear();
    record.commentTitle.Clear();
    record.commentText.Clear();
    record.autorunCommand.Clear();
}

bool SerializeFileInfo(platform::File* file, const std::string& path, FileInfoRecord& record, bool writing) {
    return SerializeFileInfo(file, path, record, writing, RecordTexts::Keep);
}

bool SerializeFileInfo(platform::File* file, const std::string& path, FileInfoRecord& record, bool writing,
                       RecordTexts texts) {
    if (file != nullptr) return writing ? WriteAt(*file, record) : ReadAt(*file, record, texts);
    return writing ? AppendTo(path, record) : ReadFromEnd(path, record);
}

uint64_t GetFileSizeByName(const std::string& path) {
    uint64_t size = 0;
    return platform::FindFileSize(path, size) ? size : 0;
}

void SetRecordSignature(FileInfoRecord& record) {
    std::memset(record.signature, 0, sizeof record.signature);
    std::memcpy(record.signature, RECORD_SIGNATURE, sizeof RECORD_SIGNATURE);
}

bool SetFixedText(char (&field)[kFixedTextBytes], const std::string& text) {
    // An inner zero would end the stored string early and leave bytes
    // behind it that are not padding.
    if (text.size() >= kFixedTextBytes || text.find('\0') != std::string::npos) return false;
    std::memset(field, 0, kFixedTextBytes);
    std::memcpy(field, text.data(), text.size());
    return true;
}

bool SignatureMatches(const FileInfoRecord& record) {
    return std::memcmp(record.signature, RECORD_SIGNATURE, kSignatureCompareBytes) == 0;
}

bool RecordIsValid(bool readOk, const FileInfoRecord& record) {
    return readOk && SignatureMatches(record) && record.pieceCount >= 1;
}

uint64_t StoredRecordLength(const FileInfoRecord& record) {
    // Counted by the walk that writes it, which only reads the fields when
    // it writes: a field added to the walk is in the length at once.
    RecordTransfer counter;
    WalkRecord(counter, const_cast<FileInfoRecord&>(record));
    return counter.Transferred();
}

std::string FixedText(const char (&field)[kFixedTextBytes]) {
    return std::string(field, std::find(field, field + kFixedTextBytes, '\0'));
}
