// The self-joining program's image as this program carries it: resource
// "BinaryFile" 141, language 1033.
#pragma once

#include "sfx/sfx_writer.h"

class ResourceStubImage final : public IStubImage {
public:
    ResourceStubImage();
    bool Found() const { return m_data != nullptr; }
    const uint8_t* Data() const override { return m_data; }
    size_t Size() const override { return m_size; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};
