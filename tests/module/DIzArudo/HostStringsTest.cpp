#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "module/DIzArudo/HostStrings.h"

namespace {

// Lays out a counted string as the host framework does: code page, element
// size, reference count, length, then the characters and a zero.
std::vector<char> countedString(const QString& text)
{
    const std::uint16_t codePage = 1200;
    const std::uint16_t elementSize = 2;
    const std::int32_t refCount = -1;
    const auto length = static_cast<std::int32_t>(text.size());
    std::vector<char> block(12 + (text.size() + 1) * 2, 0);
    std::memcpy(block.data(), &codePage, 2);
    std::memcpy(block.data() + 2, &elementSize, 2);
    std::memcpy(block.data() + 4, &refCount, 4);
    std::memcpy(block.data() + 8, &length, 4);
    std::memcpy(block.data() + 12, text.utf16(), text.size() * 2);
    return block;
}

TEST(HostStrings, CountedStringReadsItsLengthFromTheHeader)
{
    auto block = countedString(QStringLiteral("800x"));
    // The length says 3: the fourth character is not part of the text.
    const std::int32_t three = 3;
    std::memcpy(block.data() + 8, &three, 4);
    EXPECT_EQ(DIzArudo::FromCountedString(reinterpret_cast<const MvOpChar*>(block.data() + 12)),
              QStringLiteral("800"));
    EXPECT_EQ(DIzArudo::FromCountedString(nullptr), QString());
}

TEST(HostStrings, PlainStringRoundTripsAndReplacesTheVariable)
{
    MvOpStr variable = nullptr;
    DIzArudo::AssignHostString(&variable, QStringLiteral("Año"));
    EXPECT_EQ(DIzArudo::HostStringLength(variable), 3u);
    EXPECT_EQ(DIzArudo::FromHostString(variable), QStringLiteral("Año"));
    EXPECT_EQ(variable[3], 0);
    DIzArudo::AssignHostString(&variable, QString());
    EXPECT_EQ(DIzArudo::FromHostString(variable), QString());
    DIzArudo::FreeHostString(variable);
    EXPECT_EQ(DIzArudo::FromWideText(nullptr), QString());
}

}  // namespace
