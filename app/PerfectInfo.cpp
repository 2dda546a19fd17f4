/*
 * Builds and sends a profile form inside the scroll view outlet. viewDidLoad lays out one text
 * field for each kFields entry, with the gender row after the first, and seeds each one from the
 * stored user record into m_form. While the user edits, changeText and the radio handlers keep
 * m_form current. requestSumbit checks m_form, sends it in one request and pops the screen on
 * success. kFields ties each field tag to its placeholder, record key, scroll offset and the
 * ProfileForm member it writes, so an entry there covers layout, seeding, scrolling and updating
 * together.
 */
#include "app/PerfectInfo.h"

#include <algorithm>
#include <string>

#include "app/AccountForms.h"
#include "app/AccountScreenSupport.h"
#include "app/ApiRequest.h"
#include "app/ScreenConventions.h"
#include "app/ToastView.h"
#include "app/UIViewController+Vk.h"
#include "app/Utility.h"
#include "kit/ui/UIView+Vk.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"

namespace app {

namespace {

// The form's geometry, in points.
constexpr pf::CGFloat kMargin = 10;        // left edge, first row's top and the gap between rows
constexpr pf::CGFloat kFieldHeight = 44;   // text fields, the note and the button
constexpr pf::CGFloat kGenderHeight = 40;  // the gender row
constexpr pf::CGFloat kRadioSide = 22;
constexpr pf::CGFloat kMaleX = 0, kFemaleX = 60, kRadioTop = 10;
const pf::CGRect kMaleLabel{27, 10, 60, 20}, kFemaleLabel{102, 10, 60, 20};
constexpr pf::CGFloat kBottomSpace = 20;

// Each text field: its tag, placeholder, the record field it starts from, and the scroll offset
// while it is edited (the lower fields move up above the keyboard).
struct FieldSpec {
    pf::NSInteger tag;
    const char* placeholder;
    const char* recordField;
    pf::CGFloat offset;
    // The ProfileForm member this field writes, used both when seeding from the record and on
    // every edit.
    pf::Value ProfileForm::*value;
};
// The order of the entries is the order of the layout: the first entry goes above the gender row
// and the rest below it. Tags must be unique, because specFor returns the first match and m_fields
// is keyed by tag.
const FieldSpec kFields[] = {
    {10, "姓名", "name", 0, &ProfileForm::userName},       {11, "年龄", "age", 0, &ProfileForm::yearsStr},
    {12, "城市", "city", 100, &ProfileForm::cityStr},      {13, "地址", "addr", 140, &ProfileForm::addressStr},
    {14, "职业", "profession", 180, &ProfileForm::jobStr}, {15, "支付宝账号", "alipayid", 220, &ProfileForm::PayNum},
};

// Returns null for a tag that is not in kFields. Callers treat that as scroll offset 0 or as no
// form update.
const FieldSpec* specFor(pf::NSInteger tag) {
    for (const FieldSpec& spec : kFields)
        if (spec.tag == tag) return &spec;
    return nullptr;
}

}  // namespace

void PerfectInfo::declareClass(pf::ClassBuilder<PerfectInfo>& c) {
    declareOutlet(c, "bgSrollView", "UIScrollView", &PerfectInfo::bgSrollView);
    c.method("requestSumbit", [](PerfectInfo& vc) { vc.requestSumbit(); });
}

void PerfectInfo::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setTitle(kTitle);
    styleTitleBar(*this);
    automaticallyAdjustsScrollViewInsets = false;
    // -1 stands for no gender until genderRadio overwrites it from the record, so the form has to
    // be built after this line.
    m_form.xingbie = -1;
    genderRootView();
    auto scroll = bgSrollView.lock();
    if (!scroll) return;
    std::weak_ptr<pf::UIScrollView> weakScroll = scroll;
    vk::addTapGestureWithBlock(*scroll, [weakScroll] {
        if (auto s = weakScroll.lock()) s->endEditing(true);
    });
    // A tap on the background ends editing. Because cancelsTouchesInView is cleared, the same tap
    // still reaches the fields and buttons. The loop covers every recognizer on the scroll view,
    // not only the new one.
    for (const auto& recognizer : scroll->gestureRecognizers()) recognizer->cancelsTouchesInView = false;
}

void PerfectInfo::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    if (auto scroll = bgSrollView.lock()) forms::placeBelowBar(*this, *scroll);
}

std::shared_ptr<pf::UITextField> PerfectInfo::genderText(const char* placeholder, pf::NSInteger tag) {
    auto field = pf::make<pf::UITextField>();
    field->setPlaceholder(placeholder);
    field->setTag(tag);
    field->setAccessibilityIdentifier("profile." + std::to_string(tag));
    field->setFont(pf::UIFont::systemFontOfSize(16));
    field->setTextColor(account::color(account::kTextDark));
    field->setBackgroundColor(pf::UIColor::whiteColor());
    // The controller is the delegate of every field. The change handler holds the controller
    // weakly because m_fields holds the field strongly, and a strong capture would keep both
    // alive.
    field->setDelegate(self<PerfectInfo>());
    forms::styleField(*field);
    field->layer()->setBorderWidth(0.5);
    field->layer()->setBorderColor(pf::UIColor::lightGrayColor());
    field->layer()->setCornerRadius(account::kButtonRadius);
    field->setClipsToBounds(true);
    std::weak_ptr<PerfectInfo> weak = weakSelf<PerfectInfo>();
    field->addHandler(
        [weak](pf::UIControl& sender) {
            if (auto self = weak.lock()) self->changeText(static_cast<pf::UITextField&>(sender));
        },
        pf::UIControlEventEditingChanged);
    return field;
}

pf::CGFloat PerfectInfo::genderRadio(pf::CGFloat top) {
    auto scroll = bgSrollView.lock();
    const pf::CGFloat width = pf::UIScreen::mainScreen()->bounds().width() - 2 * kMargin;
    auto row = pf::make<pf::UIView>(pf::CGRect{kMargin, top, width, kGenderHeight});
    row->setBackgroundColor(pf::UIColor::whiteColor());
    m_male = pf::make<pf::RadioButton>(kGenderGroup, 1);
    m_female = pf::make<pf::RadioButton>(kGenderGroup, 0);
    m_male->setFrame({kMaleX, kRadioTop, kRadioSide, kRadioSide});
    m_female->setFrame({kFemaleX, kRadioTop, kRadioSide, kRadioSide});
    m_male->setAccessibilityIdentifier("profile.male");
    m_female->setAccessibilityIdentifier("profile.female");
    std::weak_ptr<PerfectInfo> weak = weakSelf<PerfectInfo>();
    for (const auto& radio : {m_male, m_female}) {
        radio->setTintColor(account::color(account::kBrandRed));
        // Only this form's own buttons set its gender.
        radio->addHandler(
            [weak](pf::UIControl& sender) {
                auto& button = static_cast<pf::RadioButton&>(sender);
                // Only a checked button writes its index (1 male, 0 female), so a change that
                // leaves a button unchecked does not overwrite the gender.
                if (auto self = weak.lock(); self && button.isChecked()) self->m_form.xingbie = button.index();
            },
            pf::UIControlEventValueChanged);
        row->addSubview(radio);
    }
    for (const auto& [frame, text] : {std::pair{kMaleLabel, "男"}, std::pair{kFemaleLabel, "女"}}) {
        auto label = pf::make<pf::UILabel>(frame);
        label->setBackgroundColor(pf::UIColor::clearColor());
        label->setText(text);
        row->addSubview(label);
    }
    if (scroll) scroll->addSubview(row);

    // Pre-selection: 1 "男", 0 "女"; an absent or other value selects neither.
    auto user = Utility::getUserInfo();
    const long gender = ProfileForm::genderFromRecord(user ? user->get("gender") : pf::Value());
    if (gender == 1) m_male->setChecked(true);
    if (gender == 0) m_female->setChecked(true);
    // Stores whatever genderFromRecord returned, even a value that matched neither button, and
    // this replaces the -1.
    m_form.xingbie = gender;
    return top + kGenderHeight;
}

void PerfectInfo::genderRootView() {
    auto scroll = bgSrollView.lock();
    if (!scroll) return;
    const pf::CGSize screen = pf::UIScreen::mainScreen()->bounds().size;
    const pf::CGFloat width = screen.width - 2 * kMargin;
    auto user = Utility::getUserInfo();
    pf::CGFloat y = kMargin;
    auto addField = [&](const FieldSpec& spec) {
        auto field = genderText(spec.placeholder, spec.tag);
        field->setFrame({kMargin, y, width, kFieldHeight});
        const pf::Value start = user ? user->get(spec.recordField) : pf::Value();
        // Only a record value that is present seeds the field. m_form then takes the field's text
        // rather than the raw value, so it holds exactly what is shown.
        if (!start.isNone()) {
            field->setText(start.text());
            m_form.*spec.value = pf::Value(field->text());
        }
        scroll->addSubview(field);
        m_fields[spec.tag] = field;
        y += kFieldHeight + kMargin;
    };
    addField(kFields[0]);
    // With a 10-point margin and 44-point fields: name at y 10, gender row from 64 to 104, then
    // age at 114, city at 168, address at 222, profession at 276, account at 330, the note at 384
    // and the button at 438.
    y = genderRadio(y) + kMargin;
    for (std::size_t i = 1; i < std::size(kFields); ++i) addField(kFields[i]);

    auto note = pf::make<pf::UILabel>(pf::CGRect{kMargin, y, width, kFieldHeight});
    note->setFont(pf::UIFont::systemFontOfSize(15));
    note->setNumberOfLines(2);
    note->setTextColor(account::color(account::kNoteOrange));
    note->setText("*请填写真实信息，商品快递地址和现金提现均按照此信息发放！");
    scroll->addSubview(note);
    y += kFieldHeight + kMargin;

    auto submit = pf::UIButton::buttonWithType(pf::UIButtonType::Custom);
    submit->setFrame({kMargin, y, width, kFieldHeight});
    submit->setBackgroundColor(account::color(account::kBrandRed));
    submit->layer()->setCornerRadius(account::kButtonRadius);
    submit->setClipsToBounds(true);
    submit->setTitle("提交");
    submit->setTitleColor(pf::UIColor::whiteColor());
    submit->setAccessibilityIdentifier("profile.submit");
    std::weak_ptr<PerfectInfo> weak = weakSelf<PerfectInfo>();
    vk::addTapGestureWithBlock(*submit, [weak] {
        if (auto self = weak.lock()) self->requestSumbit();
    });
    scroll->addSubview(submit);

    const pf::CGFloat bottom = submit->frame().maxY() + kBottomSpace;
    // The content is always taller than the screen. For example, on a 600-point screen the button
    // ends at 482, bottom is 502, and the content height becomes 610.
    scroll->setContentSize({0, bottom < screen.height ? screen.height + 10 : bottom});
}

pf::UITextField* PerfectInfo::fieldWithTag(pf::NSInteger tag) const {
    auto it = m_fields.find(tag);
    return it == m_fields.end() ? nullptr : it->second.get();
}

pf::RadioButton* PerfectInfo::genderButton(long index) const { return index == 1 ? m_male.get() : m_female.get(); }

bool PerfectInfo::textFieldShouldBeginEditing(pf::UITextField& field) {
    const FieldSpec* spec = specFor(field.tag());
    // Moves the lower fields above the keyboard: city to 100, address to 140, profession to 180,
    // account to 220. Name, age and unknown tags go back to 0. Editing is never refused.
    if (auto scroll = bgSrollView.lock()) scroll->setContentOffset({0, spec ? spec->offset : 0}, true);
    return true;
}

void PerfectInfo::changeText(pf::UITextField& field) {
    // Runs on every keystroke, so m_form always matches the text. Tags outside kFields are
    // ignored.
    if (const FieldSpec* spec = specFor(field.tag())) m_form.*spec->value = pf::Value(field.text());
}

void PerfectInfo::requestSumbit() {
    // A non-empty answer from firstMissing is the message to show; it is displayed and nothing is
    // sent.
    if (const std::string missing = m_form.firstMissing(); !missing.empty()) {
        ToastView::showMessage(missing);
        return;
    }
    ApiCall call;
    call.path = formatApiPath(
        "/user.php?action=modifyinfo&token=%@&alipayid=%@&gender=%zd&age=%@&city=%@&address=%@&profession=%@&name=%@",
        {Utility::getToken(), m_form.PayNum, pf::Value(m_form.xingbie), m_form.yearsStr, m_form.cityStr,
         m_form.addressStr, m_form.jobStr, m_form.userName});
    call.overlayView = view();
    std::weak_ptr<PerfectInfo> weak = weakSelf<PerfectInfo>();
    call.succeeded = [weak](const pf::Bytes&) {
        // The reply body is not read, so the stored record is not updated here. The screen is
        // popped only if it still exists.
        if (auto self = weak.lock()) vk::popVC(*self);
    };
    sendApiRequest(std::move(call));
}

}  // namespace app
