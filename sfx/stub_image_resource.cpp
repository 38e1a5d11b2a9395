// The stub image a Windows program carries as its own resource
// "BinaryFile" 141, language 1033 (empty when the program has none).
#include "platform/platform.h"
#include "sfx/sfx_writer.h"

namespace {

constexpr int kStubImageId = 141;
constexpr int kLanguageUsEnglish = 1033;

class ResourceImage final : public IStubImage {
public:
    ResourceImage() { platform::LoadOwnResource("BinaryFile", kStubImageId, kLanguageUsEnglish, m_data, m_size); }
    const uint8_t* Data() const override { return m_data; }
    size_t Size() const override { return m_size; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace

const IStubImage& EmbeddedStubImage() {
    static const ResourceImage image;
    return image;
}
