// Emoji drawn in colour from the emoji font, measured as drawn: each emoji colours its own place
// in a label sized to fit, characters shown as text stay in the text's colour, and a one-line
// label cuts a text of emoji with an ellipsis that stays inside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/ViewRenderer.h"
#include "platform/ui/UILabel.h"
#include "tests/support/EmojiPixels.h"
#include "tests/support/HarnessApp.h"

using namespace pf;

namespace {

constexpr CGFloat kScale = 2;

class EmojiTest : public test::UITest {
protected:
    // A black one-line label of `text` at 20 points on white, sized to fit its text.
    std::shared_ptr<UILabel> label(const std::string& text, CGFloat width = 0) {
        auto root = std::make_shared<UIView>(CGRect{0, 0, 300, 60});
        root->setBackgroundColor(UIColor::whiteColor());
        window().addSubview(root);
        auto l = std::make_shared<UILabel>(CGRect{10, 10, 0, 0});
        l->setFont(UIFont::systemFontOfSize(20));
        l->setTextColor(UIColor::blackColor());
        l->setText(text);
        l->sizeToFit();
        if (width > 0) l->setFrame({10, 10, width, l->bounds().height()});
        root->addSubview(l);
        return l;
    }
    std::shared_ptr<UIImage> picture(UIView& view) { return render::renderView(*view.superview(), kScale); }
};

// Each emoji is one glyph of the emoji font (as wide as any other), coloured where it stands and
// nowhere else; characters shown as text stay in the text's colour.
TEST_F(EmojiTest, EachEmojiIsOneColourGlyphWhereItStandsAndTextStaysText) {
    enum class Shows { Colour, OneGrey, Text };  // OneGrey: this font draws it in greys
    struct Case {
        const char* character;  // drawn between two ideographs
        Shows shows;
    };
    const Case cases[] = {
        {"❤️", Shows::Colour},  // text by default, an emoji with U+FE0F
        {"😀", Shows::Colour},   // an emoji by default that a text font also has, in black
        {"👍🏽", Shows::Colour}, {"🇨🇳", Shows::Colour}, {"🎉", Shows::Colour}, {"🏳️‍🌈", Shows::Colour},
        {"👨‍👩‍👧", Shows::OneGrey}, {"1️⃣", Shows::OneGrey},
        {"©", Shows::Text}, {"#1", Shows::Text}, {"☺︎", Shows::Text},
    };
    const CGFloat emojiWidth = measureText("😀", *UIFont::systemFontOfSize(20), 0).width;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        auto l = label(std::string("中") + c.character + "文");
        auto img = picture(*l);
        ASSERT_TRUE(img);
        const CGRect place = test::characterBoxes(*l, {"中", c.character, "文"})[1];
        const int coloured = test::colouredPixels(*img, place, kScale);
        if (c.shows == Shows::Text) {
            EXPECT_EQ(0, coloured);
        } else {
            EXPECT_NEAR(emojiWidth, place.width(), 0.5) << "one glyph";
            EXPECT_EQ(0, test::boxSides(*img, place, kScale));
        }
        if (c.shows == Shows::Colour) {
            EXPECT_GT(coloured, place.width() * place.height() * kScale * kScale / 8);
        }
        // Measured as drawn: nothing coloured outside its place, which lies in the fitted label.
        EXPECT_EQ(0, test::colouredPixels(*img, {0, 0, place.x(), 60}, kScale));
        EXPECT_EQ(0, test::colouredPixels(*img, {place.maxX(), 0, 300 - place.maxX(), 60}, kScale));
        EXPECT_LE(place.maxX(), l->convertRectToView(l->bounds(), nullptr).maxX());
        l->superview()->removeFromSuperview();
    }
}

// The cut is measured as the emoji are drawn: the ellipsis and every emoji before it stand inside
// the label; a text that fits shows whole.
TEST_F(EmojiTest, OneLineLabelCutsEmojiWithAnEllipsisInsideIt) {
    // Hearts with U+FE0F: the text fonts' black heart is narrower than the emoji.
    std::string hearts;
    for (int i = 0; i < 10; ++i) hearts += "❤️";
    const CGFloat whole = measureText(hearts, *UIFont::systemFontOfSize(20), 0).width;
    const CGFloat one = measureText("❤️", *UIFont::systemFontOfSize(20), 0).width;
    struct Case {
        const char* name;
        CGFloat width;
        bool cut;
    };
    const Case cases[] = {
        {"fits exactly", std::ceil(whole), false},
        {"one emoji short", whole - one / 2, true},
        {"half as wide", whole / 2, true},
        {"room for the ellipsis only", one * 1.2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = label(hearts, c.width);
        auto img = picture(*l);
        ASSERT_TRUE(img);
        const CGRect frame = l->convertRectToView(l->bounds(), nullptr);
        // The rightmost ink, and whether the last three points of it are coloured (an emoji) or
        // grey (the ellipsis's last dot).
        int rightmost = -1;
        for (int x = 0; x < img->pixelWidth(); ++x)
            for (int y = 0; y < img->pixelHeight(); ++y)
                if (img->pixel(x, y) != 0xFFFFFFFFu) rightmost = x;
        const bool colouredEnd = test::colouredPixels(*img, {rightmost / kScale - 3, 0, 3, 60}, kScale) > 0;
        ASSERT_GE(rightmost, 0) << "something is drawn";
        EXPECT_LE(rightmost, frame.maxX() * kScale) << "all of it inside the label";
        EXPECT_EQ(!c.cut, colouredEnd) << "an emoji at the end of a whole text, the ellipsis after a cut one";
        EXPECT_GT(rightmost, (frame.maxX() - one * 1.5) * kScale) << "as much as fits is shown";
        l->superview()->removeFromSuperview();
    }
}

}  // namespace
