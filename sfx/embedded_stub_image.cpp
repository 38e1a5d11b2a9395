// The stub image linked in at build time (see CMakeLists.txt here).
#include "sfx/sfx_writer.h"

extern const unsigned char kmrEmbeddedStubImage[];
extern const std::size_t kmrEmbeddedStubImageSize;

namespace {

class EmbeddedImage final : public IStubImage {
public:
    const uint8_t* Data() const override { return kmrEmbeddedStubImage; }
    size_t Size() const override { return kmrEmbeddedStubImageSize; }
};

}  // namespace

const IStubImage& EmbeddedStubImage() {
    static const EmbeddedImage image;
    return image;
}
