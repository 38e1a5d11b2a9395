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

// What a vector's split is asked for.
enum Feature : unsigned {
    kCompress = 1,
    kSimpleCipher = 2,
    kStrongCipher = 4,
    kNoChecksum = 8,
    kKeepExtension = 16,
    kSelfJoining = 32,
    kRecoveryFiles = 64,  // 50 percent
};

struct SplitSpec {
    std::string name;
    std::string about;
    std::string sourceName;  // also the recorded name, and the joined file's
    std::vector<uint8_t> data;
    unsigned features;
    std::string password;
    std::string baseName;
    std::string firstPiece;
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
    void Split(const SplitSpec& spec) {
        SeedFor(spec.name);
        TempDir work;
        const std::string source = work.File(spec.sourceName);
        WriteWholeFile(source, spec.data);
        MakeFolderOrThrow(SetFolder(spec.name));

        FakeOptions options;
        const bool strongCipher = (spec.features & kStrongCipher) != 0;
        const bool encrypt = strongCipher || (spec.features & kSimpleCipher) != 0;
        options.crcChecksEnabled = (spec.features & kNoChecksum) == 0;
        options.cipher = strongCipher ? kCipherStrong : kCipherXor;
        options.bufferFollows = true;
        options.rateText = "199";
        options.recoveryPercentText = (spec.features & kRecoveryFiles) ? "50" : "0";
        FakeSplitPage page;
        page.sizeOrCount = "2";  // KB: the buffer follows, so small blocks and chunks too
        page.unitKb = true;
        page.encrypt = encrypt;
        page.password = spec.password;
        page.source = source;
        page.destination = SetFolder(spec.name);
        page.baseName = spec.baseName;
        page.compress = (spec.features & kCompress) != 0;
        page.selfJoining = (spec.features & kSelfJoining) != 0;
        page.keepExtension = (spec.features & kKeepExtension) != 0;
        FakePrompter prompter;
        FakeProgress progress;
        SfxSettings sfx;
        if (page.selfJoining) {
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
        Add({spec.name, spec.firstPiece, encrypt ? spec.password : std::string(), true, spec.sourceName, spec.about});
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
    const std::string greek = "\xce\xb5\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac \xe2\x82\xac.txt";
    const SplitSpec splits[] = {
        {"plain", "one piece, not compressed, not encrypted, with a checksum", "plain.txt", MixedBytes(1500, 0, 1),
         0, "", "set", "set.000"},
        {"no-checksum", "one piece without a checksum (crcEnabled 0, originalCrc 0)", "original.bin",
         SampleBytes(1200, 2), kNoChecksum, "", "set", "set.000"},
        {"pieces", "three pieces of 2 KiB (the last shorter), dotted names", "original.bin", SampleBytes(5000, 3), 0,
         "", "set", "set.000"},
        {"pieces-extension", "pieces named around the source's extension: notes-000.txt, notes-001.txt, ...",
         "notes.txt", MixedBytes(4000, 500, 4), kKeepExtension, "", "notes", "notes-000.txt"},
        {"empty", "an empty file: a first piece that holds the record only", "original.bin", {}, 0, "", "set",
         "set.000"},
        {"compressed", "LZO1X blocks, compressible text then incompressible bytes (a block larger packed than plain)",
         "original.bin", MixedBytes(3000, 3000, 5), kCompress, "", "set", "set.000"},
        {"simple-cipher", "the simple cipher (kind 1) over three pieces: the key position runs on across them",
         "original.bin", SampleBytes(5000, 6), kSimpleCipher, "seven77", "set", "set.000"},
        {"simple-cipher-compressed", "the simple cipher applied before compression", "original.bin",
         MixedBytes(3000, 1000, 8), kSimpleCipher | kCompress, "seven77", "set", "set.000"},
    };
    const SplitSpec laterSplits[] = {
        {"strong", "the strong cipher (kind 2), not compressed, three pieces", "original.bin", SampleBytes(5000, 9),
         kStrongCipher, "correct horse", "set", "set.000"},
        {"strong-compressed", "the strong cipher over compressed blocks, one block in each chunk", "original.bin",
         MixedBytes(3000, 1500, 10), kStrongCipher | kCompress, "correct horse", "set", "set.000"},
        {"self-joining",
         "a self-joining set: a stand-in program, its share of the stream, the record (with a comment) at the end",
         "joined.txt", MixedBytes(2500, 500, 11), kSelfJoining, "", "bundle", "bundle.exe"},
        {"name-code-page", "a name that Windows-1252 spells: stored in that page", "caf\xc3\xa9 cr\xc3\xa8me.txt",
         MixedBytes(800, 0, 12), 0, "", "set", "set.000"},
        {"name-utf8", "a name that Windows-1252 cannot spell: stored in UTF-8", greek, MixedBytes(800, 0, 13), 0, "",
         "set", "set.000"},
        {"recovery",
         "three pieces with PAR 2.0 recovery files beside them (set.par2, set.vol0+1.par2, set.vol1+1.par2)",
         "original.bin", SampleBytes(5000, 14), kRecoveryFiles, "", "set", "set.000"},
    };
    // In the manifest's order: the older kind after the simple cipher's sets.
    for (const SplitSpec& spec : splits) w.Split(spec);
    w.OlderBlowfish("blowfish", "the Blowfish kind (0) that older programs wrote, three pieces");
    for (const SplitSpec& spec : laterSplits) w.Split(spec);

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
