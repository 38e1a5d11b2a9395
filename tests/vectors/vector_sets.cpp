#include "tests/vectors/vector_sets.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/ciphers.h"
#include "common/file_info.h"
#include "engine/sfx/sfx_settings.h"
#include "engine/sfx/sfx_writer.h"
#include "engine/split_job.h"
#include "platform/platform.h"
#include "tests/support/fake_views.h"
#include "tests/support/piece_set_builder.h"
#include "tests/support/temp_dir.h"

namespace {

// The strong cipher's salt and decoy checksum come from libsodium's
// generator; here it is a fixed stream, restarted for every set from its
// name, so that a set's bytes do not depend on what was written before it.
unsigned char g_seed[randombytes_SEEDBYTES];
uint64_t g_draws = 0;

void FixedBytes(void* buffer, size_t n) {
    unsigned char seed[randombytes_SEEDBYTES];
    std::memcpy(seed, g_seed, sizeof seed);
    for (int i = 0; i < 8; ++i) seed[i] ^= static_cast<unsigned char>(g_draws >> (8 * i));
    ++g_draws;
    randombytes_buf_deterministic(buffer, n, seed);
}

uint32_t FixedRandom() {
    unsigned char bytes[4];
    FixedBytes(bytes, sizeof bytes);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

const char* FixedName() { return "fixed seed (test vectors)"; }

randombytes_implementation g_fixed = {FixedName, FixedRandom, nullptr, nullptr, FixedBytes, nullptr};

void SeedFor(const std::string& name) {
    const std::string text = "kelmora test vectors 1: " + name;
    crypto_generichash(g_seed, sizeof g_seed, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    g_draws = 0;
}

// A few hundred bytes in place of the self-joining program: the record is
// found from the end of the file, whatever precedes it.
class VectorStub : public IStubImage {
public:
    VectorStub() : m_bytes(512, 0) {
        const char text[] = "MZ kelmora test vector: these bytes stand in for the self-joining program.";
        std::memcpy(m_bytes.data(), text, sizeof text - 1);
    }
    const uint8_t* Data() const override { return m_bytes.data(); }
    size_t Size() const override { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

std::string Join(const std::string& folder, const std::string& name) {
    return folder + platform::kPathSeparator + name;
}

void MakeFolderOrThrow(const std::string& path) {
    if (!platform::MakeFolder(path)) throw std::runtime_error("cannot make " + path);
}

// Text that compresses, then bytes that do not: a set has blocks of both.
std::vector<uint8_t> MixedBytes(size_t text, size_t noise, uint32_t seed) {
    std::vector<uint8_t> bytes;
    const std::string line = "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs.\n";
    while (bytes.size() < text) bytes.push_back(static_cast<uint8_t>(line[bytes.size() % line.size()]));
    uint32_t state = seed;
    for (size_t i = 0; i < noise; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes.push_back(static_cast<uint8_t>(state >> 24));
    }
    return bytes;
}

struct SplitSpec {
    std::string name;
    std::string about;
    std::string sourceName = "original.bin";  // also the recorded name
    std::vector<uint8_t> data;
    std::string pieceKb = "2";
    std::string baseName = "set";
    bool compress = false;
    bool encrypt = false;
    bool strong = false;
    bool crc = true;
    bool keepExtension = false;
    bool selfJoining = false;
    std::string password;
    std::string recoveryPercent = "0";
};

class Writer {
public:
    explicit Writer(const std::string& root) : m_root(root) {
        if (randombytes_set_implementation(&g_fixed) != 0 || sodium_init() < 0)
            throw std::runtime_error("libsodium did not start");
        MakeFolderOrThrow(Join(root, "sets"));
        MakeFolderOrThrow(Join(root, "expected"));
    }

    std::string SetFolder(const std::string& name) const { return Join(Join(m_root, "sets"), name); }

    void Expect(const std::string& name, const std::vector<uint8_t>& data) {
        WriteWholeFile(Join(Join(m_root, "expected"), name), data);
    }

    // Cut by our split, as the command line or Splitter.exe would with the
    // same choices (the buffer following the small pieces).
    void Split(const SplitSpec& spec, const std::string& firstPiece, const std::string& outputName) {
        SeedFor(spec.name);
        TempDir work;
        const std::string source = work.File(spec.sourceName);
        WriteWholeFile(source, spec.data);
        MakeFolderOrThrow(SetFolder(spec.name));

        FakeOptions options;
        options.crcChecksDisabled = !spec.crc;
        options.simpleCipher = !spec.strong;
        options.strongCipher = spec.strong;
        options.bufferFollows = true;
        options.rateText = "199";
        options.recoveryPercentText = spec.recoveryPercent;
        FakeSplitPage page;
        page.sizeOrCount = spec.pieceKb;
        page.unitKb = true;
        page.encrypt = spec.encrypt;
        page.password = spec.password;
        page.source = source;
        page.destination = SetFolder(spec.name);
        page.baseName = spec.baseName;
        page.compress = spec.compress;
        page.selfJoining = spec.selfJoining;
        page.keepExtension = spec.keepExtension;
        FakePrompter prompter;
        FakeProgress progress;
        SfxSettings sfx;
        if (spec.selfJoining) {
            const std::string title = "About this set";
            const std::string text = "A test vector: the comment a self-joining set shows before it joins.";
            sfx.commentEnabled = 1;
            sfx.commentTitle.Assign(title.data(), static_cast<uint32_t>(title.size()));
            sfx.commentText.Assign(text.data(), static_cast<uint32_t>(text.size()));
        }
        VectorStub stub;
        SplitContext context{page, options, prompter, progress, sfx, stub, 2};
        page.job.Begin();
        if (SplitThreadEntry(context) != JobOutcome::Succeeded)
            throw std::runtime_error(spec.name + ": the split failed: " + prompter.Last().text);
        Expect(spec.name, spec.data);
        Add({spec.name, firstPiece, spec.encrypt ? spec.password : std::string(), true, outputName, spec.about});
    }

    // The Blowfish kind, which only older programs wrote: the tests' builder
    // writes it as they did (the stream zero-padded to whole 8-byte blocks,
    // every piece a whole number of blocks).
    void OlderBlowfish(const std::string& name, const std::string& about) {
        MakeFolderOrThrow(SetFolder(name));
        PieceSetPlan plan;
        plan.data = MixedBytes(3000, 1999, 7);
        plan.originalName = "older.bin";
        plan.baseName = "set";
        plan.firstPieceName = "set.000";
        plan.encrypted = true;
        plan.cipherKind = kCipherBlowfish;
        plan.password = "blowfish key";
        plan.crc = true;
        plan.pieceBytes = 2048;
        WritePieceSet(SetFolder(name), plan);
        Expect(name, plan.data);
        Add({name, "set.000", plan.password, true, plan.originalName, about});
    }

    // A copy of set `from` with `change` applied to its files, for a reader
    // to refuse.
    template <typename Change>
    void Refusal(const std::string& from, const std::string& name, const std::string& about, Change change) {
        const VectorEntry& base = Entry(from);
        MakeFolderOrThrow(SetFolder(name));
        std::vector<std::string> files = platform::ListFolderFiles(SetFolder(from));
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
            std::vector<uint8_t> bytes = ReadWholeFile(Join(SetFolder(from), file));
            change(file, bytes);
            WriteWholeFile(Join(SetFolder(name), file), bytes);
        }
        Add({name, base.firstPiece, base.password, false, base.outputName, about});
    }

    const std::vector<VectorEntry>& Entries() const { return m_entries; }

private:
    void Add(VectorEntry entry) { m_entries.push_back(std::move(entry)); }
    const VectorEntry& Entry(const std::string& name) const {
        for (const VectorEntry& entry : m_entries)
            if (entry.name == name) return entry;
        throw std::runtime_error("no vector " + name);
    }

    std::string m_root;
    std::vector<VectorEntry> m_entries;
};

// Record offsets the refusals change (the format document gives them all).
constexpr size_t kAtSignature = 284;
constexpr size_t kAtCipherKind = 600;
constexpr size_t kLengthBytes = 4;

}  // namespace

std::vector<VectorEntry> WriteVectorSets(const std::string& root) {
    Writer w(root);
    SplitSpec s;

    s = SplitSpec{};
    s.name = "plain";
    s.about = "one piece, not compressed, not encrypted, with a checksum";
    s.sourceName = "plain.txt";
    s.data = MixedBytes(1500, 0, 1);
    w.Split(s, "set.000", "plain.txt");

    s = SplitSpec{};
    s.name = "no-checksum";
    s.about = "one piece without a checksum (crcEnabled 0, originalCrc 0)";
    s.data = SampleBytes(1200, 2);
    s.crc = false;
    w.Split(s, "set.000", "original.bin");

    s = SplitSpec{};
    s.name = "pieces";
    s.about = "three pieces of 2 KiB (the last shorter), dotted names";
    s.data = SampleBytes(5000, 3);
    w.Split(s, "set.000", "original.bin");

    s = SplitSpec{};
    s.name = "pieces-extension";
    s.about = "pieces named around the source's extension: notes-000.txt, notes-001.txt, ...";
    s.sourceName = "notes.txt";
    s.data = MixedBytes(4000, 500, 4);
    s.baseName = "notes";
    s.keepExtension = true;
    w.Split(s, "notes-000.txt", "notes.txt");

    s = SplitSpec{};
    s.name = "empty";
    s.about = "an empty file: a first piece that holds the record only";
    s.data = {};
    w.Split(s, "set.000", "original.bin");

    s = SplitSpec{};
    s.name = "compressed";
    s.about = "LZO1X blocks, compressible text then incompressible bytes (a block larger packed than plain)";
    s.data = MixedBytes(3000, 3000, 5);
    s.compress = true;
    w.Split(s, "set.000", "original.bin");

    s = SplitSpec{};
    s.name = "simple-cipher";
    s.about = "the simple cipher (kind 1) over three pieces: the key position runs on across them";
    s.data = SampleBytes(5000, 6);
    s.encrypt = true;
    s.password = "seven77";
    w.Split(s, "set.000", "original.bin");

    s = SplitSpec{};
    s.name = "simple-cipher-compressed";
    s.about = "the simple cipher applied before compression";
    s.data = MixedBytes(3000, 1000, 8);
    s.encrypt = true;
    s.password = "seven77";
    s.compress = true;
    w.Split(s, "set.000", "original.bin");

    w.OlderBlowfish("blowfish", "the Blowfish kind (0) that older programs wrote, three pieces");

    s = SplitSpec{};
    s.name = "strong";
    s.about = "the strong cipher (kind 2), not compressed, three pieces";
    s.data = SampleBytes(5000, 9);
    s.encrypt = true;
    s.strong = true;
    s.password = "correct horse";
    w.Split(s, "set.000", "original.bin");

    s = SplitSpec{};
    s.name = "strong-compressed";
    s.about = "the strong cipher over compressed blocks, one block in each chunk";
    s.data = MixedBytes(3000, 1500, 10);
    s.encrypt = true;
    s.strong = true;
    s.compress = true;
    s.password = "correct horse";
    w.Split(s, "set.000", "original.bin");

    s = SplitSpec{};
    s.name = "self-joining";
    s.about = "a self-joining set: a stand-in program, its share of the stream, the record (with a comment) at the end";
    s.sourceName = "joined.txt";
    s.data = MixedBytes(2500, 500, 11);
    s.baseName = "bundle";
    s.selfJoining = true;
    w.Split(s, "bundle.exe", "joined.txt");

    s = SplitSpec{};
    s.name = "name-code-page";
    s.about = "a name that Windows-1252 spells: stored in that page";
    s.sourceName = "caf\xc3\xa9 cr\xc3\xa8me.txt";
    s.data = MixedBytes(800, 0, 12);
    w.Split(s, "set.000", s.sourceName);

    s = SplitSpec{};
    s.name = "name-utf8";
    s.about = "a name that Windows-1252 cannot spell: stored in UTF-8";
    s.sourceName = "\xce\xb5\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac \xe2\x82\xac.txt";
    s.data = MixedBytes(800, 0, 13);
    w.Split(s, "set.000", s.sourceName);

    s = SplitSpec{};
    s.name = "recovery";
    s.about = "three pieces with PAR 2.0 recovery files beside them (set.par2, set.vol0+1.par2, set.vol1+1.par2)";
    s.data = SampleBytes(5000, 14);
    s.recoveryPercent = "50";
    w.Split(s, "set.000", "original.bin");

    w.Refusal("strong", "refuse-tampered-chunk", "the strong set with one byte of its first chunk changed",
              [](const std::string& file, std::vector<uint8_t>& bytes) {
                  // The first piece holds the record and the header only.
                  if (file == "set.001") bytes.at(kLengthBytes + 10) ^= 0x01;
              });
    w.Refusal("strong", "refuse-no-end-chunk", "the strong set cut short: its end chunk removed",
              [](const std::string& file, std::vector<uint8_t>& bytes) {
                  if (file == "set.003") bytes.resize(bytes.size() - 20);
              });
    w.Refusal("strong", "refuse-kind-lie", "the strong set behind a record that claims the simple cipher (kind 1)",
              [](const std::string& file, std::vector<uint8_t>& bytes) {
                  if (file == "set.000") bytes.at(kAtCipherKind) = kCipherXor;
              });
    w.Refusal("simple-cipher", "refuse-claims-strong",
              "a simple-cipher set behind a record that claims the strong cipher (kind 2)",
              [](const std::string& file, std::vector<uint8_t>& bytes) {
                  if (file == "set.000") bytes.at(kAtCipherKind) = kCipherStrong;
              });
    w.Refusal("plain", "refuse-signature", "a first piece whose signature has no terminator",
              [](const std::string& file, std::vector<uint8_t>& bytes) {
                  if (file == "set.000") bytes.at(kAtSignature + 25) = '!';
              });

    const std::string manifest = ManifestText(w.Entries());
    WriteWholeFile(Join(root, "MANIFEST"), std::vector<uint8_t>(manifest.begin(), manifest.end()));
    return w.Entries();
}

std::string ManifestText(const std::vector<VectorEntry>& entries) {
    std::string text =
        "# The test vectors of the set format (docs/FORMAT.md). Made by make_vectors; never edited by hand.\n"
        "# One line a set, fields separated by a tab:\n"
        "# name, first piece (in sets/NAME/), password (- for none), join or refuse,\n"
        "# the joined file's name (UTF-8, read with Windows-1252 as the ANSI page), what the set holds.\n"
        "# The joined file's bytes are expected/NAME.\n";
    for (const VectorEntry& e : entries) {
        text += e.name + "\t" + e.firstPiece + "\t" + (e.password.empty() ? "-" : e.password) + "\t" +
                (e.joins ? "join" : "refuse") + "\t" + e.outputName + "\t" + e.about + "\n";
    }
    return text;
}
