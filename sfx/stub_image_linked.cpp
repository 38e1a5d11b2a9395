// The stub image compiled into this program at build time (see
// CMakeLists.txt here), for systems without executable resources.
#include "sfx/sfx_writer.h"

extern const unsigned char kmrEmbeddedStubImage[];
extern const std::size_t kmrEmbeddedStubImageSize;

namespace {

class LinkedImage final : public IStubImage {
public:
    const uint8_t* Data() const override { return kmrEmbeddedStubImage; }
    size_t Size() const override { return kmrEmbeddedStubImageSize; }
};

}  // namespace

const IStubImage& EmbeddedStubImage() {
    static const LinkedImage image;
    return image;
}
