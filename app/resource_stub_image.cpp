#include "app/resource_stub_image.h"

#include "platform/platform.h"
#include "resources/splitter_ids.h"

ResourceStubImage::ResourceStubImage() {
    if (!platform::LoadOwnResource("BinaryFile", IDR_STUB_IMAGE, 1033, m_data, m_size)) {
        m_data = nullptr;
        m_size = 0;
    }
}
