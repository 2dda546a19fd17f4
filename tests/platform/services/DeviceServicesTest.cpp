#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/foundation/FileUtil.h"
#include "platform/services/DeviceIdentifier.h"
#include "platform/services/Keychain.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/QrDecoder.h"
#include "tests/platform/services/ServicesFixture.h"

TEST_F(ServicesTest, FileKeychainRoundTripIsOwnerOnlyAndSurvivesARestart) {
    std::string path;
    {
        pf::FileKeychain keychain;
        path = keychain.path();
        EXPECT_EQ(path.rfind(root, 0), 0u);
        EXPECT_FALSE(keychain.read("VkKeychainapp.id", "token"));
        ASSERT_TRUE(keychain.write("VkKeychainapp.id", "token", "s3cret \"quoted\" 密码"));
        ASSERT_TRUE(keychain.write("VkKeychainapp.id", "other", ""));
        ASSERT_TRUE(keychain.write("VkKeychainapp.id", "token", "second"));  // updates, no second item
        EXPECT_EQ(permissions(path), 0600u);
        EXPECT_EQ(permissions(path.substr(0, path.rfind('/'))) & 0077, 0u);
    }
    pf::FileKeychain again;
    EXPECT_EQ(again.read("VkKeychainapp.id", "token"), "second");
    EXPECT_EQ(again.read("VkKeychainapp.id", "other"), "");  // an empty value is still an item
    EXPECT_FALSE(again.read("other-service", "token"));
    auto text = pf::FileUtil::readText(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("s3cret"), std::string::npos);
    EXPECT_TRUE(again.remove("VkKeychainapp.id", "token"));
    EXPECT_TRUE(again.remove("VkKeychainapp.id", "token"));  // removing a missing item is fine
    EXPECT_FALSE(again.read("VkKeychainapp.id", "token"));
}

TEST_F(ServicesTest, DamagedKeychainFileReadsAsEmptyAndIsReplacedOnWrite) {
    pf::FileKeychain keychain;
    ASSERT_TRUE(pf::FileUtil::writeFileAtomically(keychain.path(), std::string("{not json"), 0600));
    EXPECT_FALSE(keychain.read("s", "a"));
    EXPECT_TRUE(keychain.write("s", "a", "v"));
    EXPECT_EQ(keychain.read("s", "a"), "v");
}

TEST_F(ServicesTest, DeviceIdentifierIsStableAcrossRuns) {
    // The value is held for the process: this case's first one must come from its own sandbox,
    // and none that came from it may outlive the sandbox.
    pf::DeviceIdentifier::resetCached();
    struct ForgetAtEnd {
        ~ForgetAtEnd() { pf::DeviceIdentifier::resetCached(); }
    } forget;
    std::string first = pf::DeviceIdentifier::value();
    ASSERT_EQ(first.size(), 36u);
    EXPECT_EQ(first[14], '4');
    EXPECT_EQ(permissions(pf::DeviceIdentifier::storagePath()), 0600u);
    pf::DeviceIdentifier::resetCached();  // a new run reads it back from the sandbox
    EXPECT_EQ(pf::DeviceIdentifier::value(), first);

    // A damaged file gives a fresh identifier that then stays.
    ASSERT_TRUE(pf::FileUtil::writeFileAtomically(pf::DeviceIdentifier::storagePath(), std::string("../x"), 0600));
    pf::DeviceIdentifier::resetCached();
    std::string fresh = pf::DeviceIdentifier::value();
    EXPECT_NE(fresh, first);
    pf::DeviceIdentifier::resetCached();
    EXPECT_EQ(pf::DeviceIdentifier::value(), fresh);
}

TEST_F(ServicesTest, QrDecodingOfAGeneratedPicture) {
    const std::string picture = root + "/qr.png";
    const std::string text = "http://127.0.0.1/task.php?id=7&名=任务";
    // The fixture is made at test time with the system's encoder; the text is ours, not outside input.
    std::string command = "qrencode -s 6 -m 4 -o '" + picture + "' 'http://127.0.0.1/task.php?id=7&名=任务'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "qrencode must be installed";
    auto bytes = pf::FileUtil::readFile(picture);
    ASSERT_TRUE(bytes);
    auto texts = pf::QrDecoder::decode(*bytes);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], text);

    auto plain = pf::FileUtil::readFile(std::string(APP_SOURCE_DIR) + "/tests/support/fixtures/images/goods1.png");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(pf::QrDecoder::decode(*plain).empty());
    EXPECT_TRUE(pf::QrDecoder::decode(pf::Bytes{0x89, 'P', 'N', 'G', 0, 1, 2}).empty());
    EXPECT_TRUE(pf::QrDecoder::decode({}).empty());
}

TEST_F(ServicesTest, PasteboardKeepsTextInProcess) {
    auto& board = pf::Pasteboard::general();
    board.setString("http://example.com/task?id=1&链接");
    EXPECT_EQ(board.string(), "http://example.com/task?id=1&链接");
    board.setString("");
    EXPECT_EQ(board.string(), "");
}
