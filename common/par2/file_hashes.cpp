#include "common/par2/file_hashes.h"

#include <algorithm>
#include <cstring>

#include "common/crc32.h"
#include "common/md5.h"
#include "platform/platform.h"

namespace par2 {
namespace {

constexpr size_t kReadBytes = 1 << 20;
constexpr size_t kFirstBytes = 16384;

Hash16 ToHash(const Md5Digest& d) {
    Hash16 h;
    std::copy(d.begin(), d.end(), h.begin());
    return h;
}

bool Running(const HashControl& control) { return control.running == nullptr || control.running->load(); }

// A slice's MD5 and CRC-32 as its bytes arrive; Finish pads it to the
// slice size with zeros.
class SliceHasher {
public:
    void Update(const uint8_t* data, size_t n) {
        m_md5.Update(data, n);
        m_crc = Crc32Update(m_crc, data, n);
        m_bytes += n;
    }
    SliceChecksum Finish(uint64_t sliceSize) {
        static const uint8_t zeros[4096] = {};
        while (m_bytes < sliceSize) Update(zeros, static_cast<size_t>(std::min<uint64_t>(sizeof zeros, sliceSize - m_bytes)));
        SliceChecksum sum{ToHash(m_md5.Finish()), ~m_crc};
        *this = SliceHasher();
        return sum;
    }
    // The same, with `whole` taking the bytes too, the two hashes side by side.
    void UpdateAlongside(Md5Hasher& whole, const uint8_t* data, size_t n) {
        Md5Hasher::UpdateSideBySide(whole, data, m_md5, data, n);
        m_crc = Crc32Update(m_crc, data, n);
        m_bytes += n;
    }
    uint64_t Bytes() const { return m_bytes; }

private:
    Md5Hasher m_md5;
    uint32_t m_crc = kCrc32Initial;
    uint64_t m_bytes = 0;
};

}  // namespace

HashStatus HashFile(const std::string& path, uint64_t sliceSize, ProtectedFile& file, const HashControl& control) {
    platform::File in;
    if (!in.Open(path, platform::OpenMode::Read)) return HashStatus::ReadFailed;
    std::vector<uint8_t> buffer(kReadBytes);
    Md5Hasher whole, first;
    SliceHasher slice;
    uint64_t length = 0;
    file.slices.clear();
    for (;;) {
        if (!Running(control)) return HashStatus::Stopped;
        const size_t n = in.Read(buffer.data(), buffer.size());
        if (in.ReadFailed()) return HashStatus::ReadFailed;
        if (n == 0) break;
        if (length < kFirstBytes) first.Update(buffer.data(), static_cast<size_t>(std::min<uint64_t>(n, kFirstBytes - length)));
        for (size_t at = 0; at < n;) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(n - at, sliceSize - slice.Bytes()));
            slice.UpdateAlongside(whole, buffer.data() + at, take);
            at += take;
            if (slice.Bytes() == sliceSize) file.slices.push_back(slice.Finish(sliceSize));
        }
        length += n;
        if (control.hashed) control.hashed(n);
    }
    if (slice.Bytes() > 0) file.slices.push_back(slice.Finish(sliceSize));
    file.length = length;
    file.md5 = ToHash(whole.Finish());
    file.md5First16k = ToHash(first.Finish());
    return HashStatus::Done;
}

HashStatus HashWhole(const std::string& path, Hash16& md5, uint64_t& length, const HashControl& control) {
    platform::File in;
    if (!in.Open(path, platform::OpenMode::Read)) return HashStatus::ReadFailed;
    std::vector<uint8_t> buffer(kReadBytes);
    Md5Hasher whole;
    length = 0;
    for (;;) {
        if (!Running(control)) return HashStatus::Stopped;
        const size_t n = in.Read(buffer.data(), buffer.size());
        if (in.ReadFailed()) return HashStatus::ReadFailed;
        if (n == 0) break;
        whole.Update(buffer.data(), n);
        length += n;
        if (control.hashed) control.hashed(n);
    }
    md5 = ToHash(whole.Finish());
    return HashStatus::Done;
}

void HashWholeTwo(const std::string paths[2], Hash16 md5[2], uint64_t length[2], HashStatus status[2],
                  const HashControl& control) {
    platform::File in[2];
    std::vector<uint8_t> buffer[2] = {std::vector<uint8_t>(kReadBytes), std::vector<uint8_t>(kReadBytes)};
    Md5Hasher whole[2];
    bool more[2];
    for (int k = 0; k < 2; ++k) {
        length[k] = 0;
        more[k] = in[k].Open(paths[k], platform::OpenMode::Read);
        status[k] = more[k] ? HashStatus::Done : HashStatus::ReadFailed;
    }
    while (more[0] || more[1]) {
        if (!Running(control)) {
            for (int k = 0; k < 2; ++k)
                if (status[k] == HashStatus::Done) status[k] = HashStatus::Stopped;
            return;
        }
        size_t n[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            if (!more[k]) continue;
            n[k] = in[k].Read(buffer[k].data(), buffer[k].size());
            if (in[k].ReadFailed()) status[k] = HashStatus::ReadFailed;
            if (in[k].ReadFailed() || n[k] == 0) {
                more[k] = false;
                n[k] = 0;
            }
        }
        // Side by side as far as both go; a longer read goes on alone.
        const size_t both = std::min(n[0], n[1]);
        Md5Hasher::UpdateSideBySide(whole[0], buffer[0].data(), whole[1], buffer[1].data(), both);
        for (int k = 0; k < 2; ++k) {
            whole[k].Update(buffer[k].data() + both, n[k] - both);
            length[k] += n[k];
        }
        if (control.hashed && n[0] + n[1] > 0) control.hashed(n[0] + n[1]);
    }
    for (int k = 0; k < 2; ++k)
        if (status[k] == HashStatus::Done) md5[k] = ToHash(whole[k].Finish());
}

HashStatus CheckSlices(const std::string& path, const ProtectedFile& file, uint64_t sliceSize,
                       std::vector<bool>& good, const HashControl& control) {
    good.assign(file.slices.size(), false);
    platform::File in;
    if (!in.Open(path, platform::OpenMode::Read)) return HashStatus::Done;  // nothing of it is left
    std::vector<uint8_t> buffer(kReadBytes);
    SliceHasher slice;
    size_t index = 0;
    uint64_t offset = 0;  // within the file, of the slice being hashed
    const auto finishSlice = [&] {
        // A slice must be whole where the file says it is: the file's last
        // slice may be short, any other may not.
        const uint64_t expected = std::min<uint64_t>(sliceSize, file.length - offset);
        if (slice.Bytes() == expected) {
            const SliceChecksum sum = slice.Finish(sliceSize);
            good[index] = sum.md5 == file.slices[index].md5 && sum.crc == file.slices[index].crc;
        } else {
            slice = SliceHasher();
        }
        offset += sliceSize;
        ++index;
    };
    while (index < file.slices.size()) {
        if (!Running(control)) return HashStatus::Stopped;
        const size_t n = in.Read(buffer.data(), buffer.size());
        if (n == 0) break;  // a read error ends what can be trusted, as the end does
        for (size_t at = 0; at < n && index < file.slices.size();) {
            const uint64_t expected = std::min<uint64_t>(sliceSize, file.length - offset);
            const size_t take = static_cast<size_t>(std::min<uint64_t>(n - at, expected - slice.Bytes()));
            slice.Update(buffer.data() + at, take);
            at += take;
            if (slice.Bytes() == expected) finishSlice();
        }
        if (control.hashed) control.hashed(n);
    }
    if (index < file.slices.size() && slice.Bytes() > 0) finishSlice();
    return HashStatus::Done;
}

}  // namespace par2
