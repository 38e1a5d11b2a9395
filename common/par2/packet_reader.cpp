#include "common/par2/packet_reader.h"

#include <algorithm>
#include <cstring>

#include "common/little_endian.h"
#include "common/md5.h"
#include "common/par2/gf16.h"
#include "common/par2/packets.h"
#include "platform/platform.h"

namespace par2 {
namespace {

constexpr size_t kWindowBytes = 1 << 20;

Hash16 HashAt(const uint8_t* p) {
    Hash16 h;
    std::memcpy(h.data(), p, h.size());
    return h;
}

bool SameType(const std::string& type, const PacketType& known) {
    return type.size() == 16 && std::memcmp(type.data(), known.data(), 16) == 0;
}

}  // namespace

// Bytes of a file or of memory, read through a window of its own.
class PacketReader::Source {
public:
    Source(const std::string& path, const uint8_t* data, size_t size)
        : m_path(path), m_memory(data), m_size(size) {}
    explicit Source(const std::string& path) : m_path(path) {}

    bool Open() {
        if (!m_file.Open(m_path, platform::OpenMode::Read)) return false;
        return m_file.QuerySize(m_size);
    }
    const std::string& Path() const { return m_path; }
    uint64_t Size() const { return m_size; }

    // `n` bytes from `offset` (n no more than the window), or null when the
    // file ends first or cannot be read.
    const uint8_t* Bytes(uint64_t offset, size_t n) {
        if (offset > m_size || n > m_size - offset) return nullptr;
        if (m_memory != nullptr) return m_memory + offset;
        if (n > kWindowBytes) return nullptr;
        if (offset < m_windowStart || offset + n > m_windowStart + m_window.size()) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kWindowBytes, m_size - offset));
            m_window.resize(want);
            if (!m_file.Seek(offset) || m_file.Read(m_window.data(), want) != want) {
                m_window.clear();
                return nullptr;
            }
            m_windowStart = offset;
        }
        return m_window.data() + (offset - m_windowStart);
    }

    // Where the next packet magic lies from `offset` on, or the size.
    uint64_t FindMagic(uint64_t offset) {
        while (offset + sizeof kPacketMagic <= m_size) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kWindowBytes, m_size - offset));
            const uint8_t* p = Bytes(offset, n);
            if (p == nullptr) return m_size;
            for (size_t i = 0; i + sizeof kPacketMagic <= n; ++i) {
                if (p[i] == 'P' && std::memcmp(p + i, kPacketMagic, sizeof kPacketMagic) == 0) return offset + i;
            }
            if (n < kWindowBytes) break;
            offset += n - (sizeof kPacketMagic - 1);
        }
        return m_size;
    }

    // Hashes `n` bytes from `offset` in window-sized steps.
    bool HashRange(Md5Hasher& hasher, uint64_t offset, uint64_t n) {
        while (n > 0) {
            const size_t step = static_cast<size_t>(std::min<uint64_t>(n, kWindowBytes));
            const uint8_t* p = Bytes(offset, step);
            if (p == nullptr) return false;
            hasher.Update(p, step);
            offset += step;
            n -= step;
        }
        return true;
    }

private:
    std::string m_path;
    const uint8_t* m_memory = nullptr;
    platform::File m_file;
    uint64_t m_size = 0;
    std::vector<uint8_t> m_window;
    uint64_t m_windowStart = 0;
};

bool PacketReader::AddFile(const std::string& path) {
    Source source(path);
    if (!source.Open()) return false;
    Scan(source);
    return true;
}

void PacketReader::AddBytes(const std::string& path, const uint8_t* data, size_t size) {
    Source source(path, data, size);
    Scan(source);
}

void PacketReader::Scan(Source& source) {
    uint64_t at = source.FindMagic(0);
    while (at + kPacketHeaderBytes <= source.Size()) {
        const uint8_t* header = source.Bytes(at, kPacketHeaderBytes);
        if (header == nullptr) return;
        const uint64_t length = LoadLittleEndian<uint64_t>(header + 8);
        const Hash16 hash = HashAt(header + 16);
        const Hash16 setId = HashAt(header + 32);
        const std::string type(reinterpret_cast<const char*>(header + 48), 16);
        bool taken = false;
        if (length >= kPacketHeaderBytes && length % 4 == 0 && length <= source.Size() - at) {
            if (SameType(type, kRecoverySlicePacket)) {
                // Slice data stay where they are; only their hash is checked.
                Md5Hasher hasher;
                const uint8_t* exponentBytes = source.Bytes(at + kPacketHeaderBytes, 4);
                if (length >= kPacketHeaderBytes + 8 && exponentBytes != nullptr) {
                    const uint32_t exponent = LoadLittleEndian<uint32_t>(exponentBytes);
                    if (source.HashRange(hasher, at + 32, length - 32) && hasher.Finish() == hash &&
                        exponent < kMaxRecoveryExponent) {
                        // The slice size is known once the main packet is;
                        // the length is checked against it then.
                        RecoverySliceLocation location{source.Path(), at + kPacketHeaderBytes + 4, exponent};
                        m_sets[setId].recovery.emplace(exponent,
                                                       std::make_pair(location, length - kPacketHeaderBytes - 4));
                        taken = true;
                    }
                }
            } else if (length <= kMaxCriticalPacketBytes) {
                const uint8_t* packet = source.Bytes(at, static_cast<size_t>(length));
                if (packet != nullptr) {
                    const Md5Digest digest = Md5(packet + 32, static_cast<size_t>(length - 32));
                    if (std::equal(digest.begin(), digest.end(), hash.begin())) {
                        std::string body(reinterpret_cast<const char*>(packet + kPacketHeaderBytes),
                                         static_cast<size_t>(length - kPacketHeaderBytes));
                        TakePacket(source.Path(), setId, type, std::move(body));
                        taken = true;
                    }
                }
            }
        }
        at = source.FindMagic(taken ? at + length : at + 1);
    }
}

void PacketReader::TakePacket(const std::string& path, const Hash16& setId, const std::string& type,
                              std::string&& body) {
    Gathered& set = m_sets[setId];
    if (SameType(type, kMainPacket)) {
        const Md5Digest digest = Md5(body.data(), body.size());
        if (!std::equal(digest.begin(), digest.end(), setId.begin())) return;  // not this set's
        if (!set.mainBody) set.mainBody = std::move(body);
        m_firstMainOf.emplace(path, setId);
    } else if (SameType(type, kFileDescriptionPacket) && body.size() > 56) {
        // Only a description that names itself: a copy that does not
        // cannot take the place of one that does.
        const uint8_t* d = reinterpret_cast<const uint8_t*>(body.data());
        std::string name = body.substr(56);
        while (!name.empty() && name.back() == '\0') name.pop_back();
        const Hash16 id = HashAt(d);
        if (FileIdOf(HashAt(d + 32), LoadLittleEndian<uint64_t>(d + 48), name) == id) set.descriptions.emplace(id, std::move(body));
    } else if (SameType(type, kSliceChecksumPacket) && body.size() >= 16 && (body.size() - 16) % 20 == 0) {
        set.checksums.emplace(HashAt(reinterpret_cast<const uint8_t*>(body.data())), std::move(body));
    }
}

std::optional<Hash16> PacketReader::MainSetOf(const std::string& path) const {
    const auto found = m_firstMainOf.find(path);
    if (found == m_firstMainOf.end()) return std::nullopt;
    return found->second;
}

std::optional<RecoverySet> AssembleSet(const Hash16& setId, const std::string& mainBody,
                                       const std::map<Hash16, std::string>& descriptions,
                                       const std::map<Hash16, std::string>& checksums) {
    if (mainBody.size() < 12) return std::nullopt;
    const uint8_t* main = reinterpret_cast<const uint8_t*>(mainBody.data());
    RecoverySet set;
    set.id = setId;
    set.sliceSize = LoadLittleEndian<uint64_t>(main);
    const uint32_t count = LoadLittleEndian<uint32_t>(main + 8);
    if (set.sliceSize == 0 || set.sliceSize % 4 != 0) return std::nullopt;
    if ((mainBody.size() - 12) / 16 < count) return std::nullopt;
    uint64_t totalSlices = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Hash16 id = HashAt(main + 12 + 16 * i);
        const auto description = descriptions.find(id);
        const auto checksum = checksums.find(id);
        if (description == descriptions.end()) return std::nullopt;
        const uint8_t* d = reinterpret_cast<const uint8_t*>(description->second.data());
        ProtectedFile file;
        file.id = id;
        file.md5 = HashAt(d + 16);
        file.md5First16k = HashAt(d + 32);
        file.length = LoadLittleEndian<uint64_t>(d + 48);
        file.name.assign(description->second, 56, std::string::npos);
        while (!file.name.empty() && file.name.back() == '\0') file.name.pop_back();
        if (file.name.empty() || FileIdOf(file.md5First16k, file.length, file.name) != id) return std::nullopt;
        const uint64_t slices = SlicesFor(file.length, set.sliceSize);
        // An empty file has no slices, and PAR2 creators write it no
        // checksum packet.
        static const std::string kNoSums(16, '\0');
        if (checksum == checksums.end() && slices != 0) return std::nullopt;
        const std::string& sums = checksum == checksums.end() ? kNoSums : checksum->second;
        if ((sums.size() - 16) / 20 != slices) return std::nullopt;
        totalSlices += slices;
        if (totalSlices > kMaxInputSlices) return std::nullopt;
        file.slices.resize(static_cast<size_t>(slices));
        for (size_t s = 0; s < file.slices.size(); ++s) {
            const uint8_t* entry = reinterpret_cast<const uint8_t*>(sums.data()) + 16 + 20 * s;
            file.slices[s].md5 = HashAt(entry);
            file.slices[s].crc = LoadLittleEndian<uint32_t>(entry + 16);
        }
        set.files.push_back(std::move(file));
    }
    for (size_t i = 1; i < set.files.size(); ++i) {
        if (!IdLess(set.files[i - 1].id, set.files[i].id)) return std::nullopt;  // unsorted or twice
    }
    return set;
}

std::vector<RecoverySet> PacketReader::CompleteSets() const {
    std::vector<RecoverySet> sets;
    for (const auto& [id, gathered] : m_sets) {
        if (!gathered.mainBody) continue;
        std::optional<RecoverySet> set = AssembleSet(id, *gathered.mainBody, gathered.descriptions, gathered.checksums);
        if (!set) continue;
        for (const auto& entry : gathered.recovery) {
            if (entry.second.second == set->sliceSize) set->recovery.push_back(entry.second.first);
        }
        sets.push_back(std::move(*set));
    }
    return sets;
}

}  // namespace par2
