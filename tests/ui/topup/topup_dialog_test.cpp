// The top-up dialog in a real window over a real controller, whose hub is the fake hub.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "core/runtime/config.h"
#include "lan/frame.h"
#include "lan/topup.h"
#include "qml/qml_engine.h"
#include "support/fake_hub.h"
#include "support/paired_agent.h"
#include "support/shell_window.h"
#include "support/wait.h"
#include "ui/scene.h"
#include "ui/shown_text.h"
#include "ui/style/palette_scope.h"
#include "ui/text/text_format.h"

namespace quillarene {
namespace {

using test::Scene;
using test::waitUntil;

// The size matters to the tests: the panel is expected to be centred at x 960, half of the 1920
// width. The controller is a required property, so the window can be created only when it is
// handed over as an initial property.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    required property AgentController controller
    width: 1920
    height: 1080
    color: "#1a1030"
    TopupDialog {
        controller: root.controller
    }
})";

// Each test gets its own hub, store, controller, engine and window, joined in SetUp in the order
// they depend on each other. Tests then push state in through the hub or straight into the
// controller, and read the outcome from the shown items, from the form's properties and from the
// frames the hub received.
class TopupDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The palette belongs to the application and outlives a single test, so it is set here and
        // set again in TearDown.
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
        // Listening comes first because the saved config below takes the hub's port.
        ASSERT_TRUE(hub.listen());
        store = std::make_unique<ConfigStore>(dir.filePath("agent.json"));
        // The agent is paired with the secret the fake hub was built with, written as hex.
        AgentConfig config = test::pairedConfig(QStringLiteral("cd").repeated(16), "PC-2",
                                                hub.port(), hexOf(secret));
        ASSERT_TRUE(test::saveConfig(*store, config));

        // The controller is given plain pointers to the store and the device settings, so both
        // members have to outlive it.
        ControllerDeps deps;
        deps.store = store.get();
        deps.deviceSettings = &devices;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = true;  // entering Windows is allowed
        c = std::make_unique<AgentController>(deps);
        ASSERT_TRUE(test::startController(*c));
        // The hub sends its state only after the agent's hello has arrived, which shows that the
        // link is up.
        ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
        // This state brings the controller to Home, the view in which the dialog may stay open.
        // The balance of 25000 is the one the form test expects to read.
        hub.sendSigned("state", {{"mode", "active"}, {"rem", 3600}, {"bal", 25000}});
        ASSERT_TRUE(
            waitUntil([&] { return c->view() == AgentView::Home && c->isOnline(); }, 10000));

        useQmlModule(engine);
        QQmlComponent component(&engine);
        component.setData(kWindow, QUrl(QStringLiteral("qrc:/gallery/TopupScene.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // A plain create() would fail here, since the required controller property would be left
        // unset.
        root.reset(
            component.createWithInitialProperties({{"controller", QVariant::fromValue(c.get())}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        // An ASSERT inside a helper leaves just that helper. This wrapper, used around open() as
        // well, makes the caller stop too.
        ASSERT_NO_FATAL_FAILURE(test::showActive(window));
        // The dialog is looked up among the QObject children and handled as a plain QObject: the
        // tests drive it through its properties and its invokable methods.
        dialog = root->findChild<QObject*>(QStringLiteral("topupDialog"));
        ASSERT_TRUE(dialog);
        form = dialog->property("topupForm").value<QObject*>();
        ASSERT_TRUE(form);
    }

    void TearDown() override {
        // The window goes before the controller because its bindings read from it. The engine, the
        // store and the hub are members and are still alive at this point.
        root.reset();
        c.reset();
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
    }

    // Returns once the dialog is visible and has had time to settle, so that clicks meet items at
    // their final places. Callers wrap it to stop when it fails.
    void open() {
        QMetaObject::invokeMethod(dialog, "open");
        ASSERT_TRUE(waitUntil([&] { return shown(); }));
        test::spinFor(400);  // the popup's enter transition
    }
    void close() {
        QMetaObject::invokeMethod(dialog, "close");
        ASSERT_TRUE(waitUntil([&] { return !shown(); }));
    }
    bool shown() const { return dialog->property("visible").toBool(); }

    // The shown item of that name: the hidden status views hold items of the same names.
    static QQuickItem* findShown(QQuickItem* from, const QString& name) {
        // An invisible item ends the search of its whole branch, so a name repeated in a hidden
        // view is never returned. A null start is accepted and gives null. Among shown items the
        // first match in depth-first order wins.
        if (!from || !from->isVisible()) return nullptr;
        if (from->objectName() == name) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* hit = findShown(child, name)) return hit;
        return nullptr;
    }
    // Looks the item up afresh on each call, as a change of view changes which item of a name is
    // shown. The result is null for a hidden item as well as for an absent one, so assert it
    // before use where the view may have changed.
    QQuickItem* item(const QString& name) const { return findShown(window->contentItem(), name); }
    // A named item that exists and is shown.
    bool showsItem(const QString& name) const {
        QQuickItem* it = item(name);
        return it && it->isVisible();
    }
    QString textOf(const QString& name) const {
        QQuickItem* it = item(name);
        // A missing item gives a marker and not an empty string, so a comparison with "" cannot
        // pass merely because the field is hidden.
        return it ? it->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    // What the text element lays out, its direction mark first.
    QString drawnOf(const QString& name) const { return test::shownText(item(name)); }
    void click(const QString& name) {
        test::spinFor(60);  // a switched view is laid out on the next frame
        QQuickItem* it = item(name);
        ASSERT_TRUE(it && it->isVisible()) << name.toStdString();
        // The click is a real mouse event at the item's centre in the window, so it reaches
        // whatever lies on top there.
        QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(it));
        QCoreApplication::processEvents();
    }
    QString view() const { return form->property("view").toString(); }

    void grab(const QString& file) {
        // The pause lets running animations finish before the picture is taken. Pictures are only
        // written to the gallery folder; no test compares them.
        test::spinFor(300);
        const QString out = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(out);
        window->grabWindow().save(out + QLatin1Char('/') + file);
    }

    // A hub report of the top-up, as the hub sends it.
    void report(const char* json) {
        // The report skips the link and goes straight into the controller, so callers can check
        // the view right after it without waiting. The kind is added here, which is why the JSON
        // of the cases leaves it out.
        QJsonObject command = QJsonDocument::fromJson(json).object();
        command.insert("kind", "topup");
        c->onCommand(command);
        QCoreApplication::processEvents();
    }

    // Gives all top-up requests the hub has received since the test began, oldest first, leaving
    // out events of other kinds. The list is never emptied, so a test with several requests has to
    // compare it with a running count.
    QList<QJsonObject> topupRequests() const {
        QList<QJsonObject> out;
        for (const Frame& f : hub.framesOf("event"))
            if (f.d().value("kind").toString() == "topup-request")
                out << f.d().value("data").toObject();
        return out;
    }

    // Declared before the hub, which is initialised from it. The order of the members below counts
    // too: they are destroyed from the last to the first, so the controller goes before the store
    // and the settings it points to, and the window before its engine.
    QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    test::FakeHub hub{QStringLiteral("a1"), secret};
    QTemporaryDir dir;
    MemoryDeviceSettings devices;
    std::unique_ptr<ConfigStore> store;
    std::unique_ptr<AgentController> c;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    // These three point into the object tree that root owns and are not to be used once TearDown
    // has reset it.
    QQuickWindow* window = nullptr;
    QObject* dialog = nullptr;
    QObject* form = nullptr;
};

TEST_F(TopupDialogTest, OpensOnTheFormWithOnlineAndTheHundredThousandChip) {
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(view(), "form");
    EXPECT_EQ(textOf("topupTitle"), "شارژ اعتبار");
    // The balance comes from the state sent in SetUp.
    EXPECT_EQ(textOf("topupBalance"), "اعتبار فعلی: " + formatToman(25000));
    for (const char* via : {"via-online", "via-card", "via-cashier"})
        EXPECT_TRUE(showsItem(QString::fromLatin1(via))) << via;
    EXPECT_TRUE(item("via-online")->property("selected").toBool());
    EXPECT_FALSE(item("via-card")->property("selected").toBool());
    EXPECT_FALSE(item("via-cashier")->property("selected").toBool());
    for (qint64 preset : {50000, 100000, 200000, 500000}) {
        QQuickItem* chip = item(QStringLiteral("preset:%1").arg(preset));
        ASSERT_TRUE(chip) << preset;
        // One comparison covers both sides: the 100000 chip has to be selected and the other three
        // must not be.
        EXPECT_EQ(chip->property("selected").toBool(), preset == 100000) << preset;
    }
    EXPECT_FALSE(showsItem("topup-error"));
    EXPECT_TRUE(showsItem("topup-submit"));
    EXPECT_EQ(item("topup-submit")->property("label").toString(), "ساخت QR پرداخت");
    // At most 480 wide, centred on the barrier.
    QQuickItem* panel = item("topupPanel");
    ASSERT_TRUE(panel);
    EXPECT_LE(panel->width(), 480);
    EXPECT_NEAR(Scene::sceneRect(panel).center().x(), 960, 1);
    grab("topup-form.png");

    // The card tile changes the button and the explanation.
    click("via-card");
    EXPECT_TRUE(item("via-card")->property("selected").toBool());
    EXPECT_EQ(item("topup-submit")->property("label").toString(), "نمایش شمارهٔ کارت");
    EXPECT_TRUE(textOf("topupExplanation").startsWith("شمارهٔ کارت گیم\u200cنت"));
    grab("topup-form-card.png");
}

// The typed amount and the chips exclude each other: text in the field deselects the chips, and
// choosing a chip empties the field.
TEST_F(TopupDialogTest, ATypedAmountDeselectsTheChipsAndAChipEmptiesTheField) {
    ASSERT_NO_FATAL_FAILURE(open());
    click("topup-amount");
    ASSERT_TRUE(item("topup-amount")->hasActiveFocus());
    test::typeText(window, "۱۲");  // Persian digits are refused
    EXPECT_EQ(textOf("topup-amount"), "");
    test::typeText(window, "123456789");
    // Nine digits are typed and eight stay: the field takes no ninth, so the 9 is dropped.
    EXPECT_EQ(textOf("topup-amount"), "12345678");
    EXPECT_EQ(form->property("customAmount").toString(), "12345678");
    for (qint64 preset : {50000, 100000, 200000, 500000})
        EXPECT_FALSE(item(QStringLiteral("preset:%1").arg(preset))->property("selected").toBool());
    // The hint belongs to the empty field; it is expected back below, once a chip has emptied it.
    EXPECT_FALSE(showsItem("topupAmountHint"));
    grab("topup-form-custom.png");

    click("preset:200000");
    EXPECT_EQ(textOf("topup-amount"), "");
    EXPECT_TRUE(item("preset:200000")->property("selected").toBool());
    EXPECT_TRUE(showsItem("topupAmountHint"));

    // Emptying the field by hand brings the chosen chip back.
    click("topup-amount");
    test::typeText(window, "7");
    EXPECT_FALSE(item("preset:200000")->property("selected").toBool());
    QTest::keyClick(window, Qt::Key_Backspace);
    // The chip that comes back is the 200000 chosen above, not the 100000 the dialog opens with,
    // so the choice is remembered while the field holds text.
    EXPECT_TRUE(item("preset:200000")->property("selected").toBool());
}

TEST_F(TopupDialogTest, OnlyAmountsInRangeAndInStepsOfFiftyAreSent) {
    ASSERT_NO_FATAL_FAILURE(open());
    struct Case {
        const char* typed;
        std::optional<qint64> sent;
    };
    // The first three fail for one reason each: 5000 is under the minimum, 10025 is in range but
    // is 200.5 steps of 50, and 2000050 is a whole number of steps but over the maximum. Of the
    // accepted ones, 10050 is 201 steps, 2000000 is the upper limit itself, and 00010000 fills all
    // eight places and is sent as 10000, the lower limit.
    const Case cases[] = {
        {"5000", std::nullopt}, {"10025", std::nullopt}, {"2000050", std::nullopt},
        {"10050", 10050},       {"2000000", 2000000},    {"00010000", 10000},
    };
    const QString range =
        "مبلغ باید بین " + formatToman(10000) + " و " + formatToman(2000000) + " و مضرب ۵۰ باشد";
    // Counts the requests expected so far, to match the hub's list, which keeps growing over the
    // cases.
    int sent = 0;
    bool byEnter = false;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        // Each round needs the form with an empty field. Both branches below end by clicking a
        // chip for that reason.
        ASSERT_EQ(view(), "form");
        click("topup-amount");
        test::typeText(window, QString::fromLatin1(k.typed));
        EXPECT_EQ(textOf("topup-amount"), k.typed);
        // Every other case is sent with the Enter key, and Enter again while the request runs
        // asks nothing more.
        byEnter = !byEnter;
        // The first, third and fifth cases use Enter and the others the button, so refused and
        // accepted amounts are each tried both ways. For 2000000 the second Enter comes while the
        // first request is pending, and the count below must still rise by just one.
        if (byEnter) {
            QTest::keyClick(window, Qt::Key_Return);
            QTest::keyClick(window, Qt::Key_Return);
        } else {
            click("topup-submit");
        }
        if (!k.sent) {
            EXPECT_EQ(view(), "form");
            EXPECT_TRUE(showsItem("topup-error"));
            EXPECT_EQ(textOf("topup-error"), range);
            // A refused amount leaves no status in the controller, so nothing was started.
            EXPECT_FALSE(c->topup());
            if (QString::fromLatin1(k.typed) == "10025") grab("topup-form-range-error.png");
            // A new keystroke clears the message.
            QTest::keyClick(window, Qt::Key_Backspace);
            EXPECT_FALSE(showsItem("topup-error"));
            // Without this the next case's digits would be added to what is left of this one.
            click("preset:100000");  // empties the field
            continue;
        }
        ++sent;
        // Checked without waiting: the controller takes the "confirming" status by itself, before
        // the hub has answered.
        ASSERT_TRUE(c->topup());
        EXPECT_EQ(c->topup()->stage, "confirming");
        EXPECT_EQ(c->topup()->amount, *k.sent);
        EXPECT_EQ(c->topup()->via, "online");
        // The wait ends as soon as enough requests are in. The short pause and the exact
        // comparison after it then catch a second request that arrives late.
        ASSERT_TRUE(waitUntil([&] { return topupRequests().size() >= sent; }, 10000));
        test::spinFor(100);
        ASSERT_EQ(topupRequests().size(), sent);
        EXPECT_EQ(topupRequests().last().value("amount").toInteger(), *k.sent);
        EXPECT_EQ(topupRequests().last().value("via").toString(), "online");
        EXPECT_EQ(view(), "waiting");
        EXPECT_FALSE(showsItem("topup-submit"));
        // Back to the form for the next amount; the typed text is kept there.
        c->cancelTopup();
        // A cancelled top-up still has a status view of its own, so it has to be dismissed as well
        // before the form returns.
        c->dismissTopup();
        QCoreApplication::processEvents();
        EXPECT_EQ(textOf("topup-amount"), k.typed);
        click("preset:100000");
    }
    // Three of the six amounts are valid. The total shows that the sending branch really ran for
    // each of them.
    EXPECT_EQ(sent, 3);
    EXPECT_TRUE(shown());
}

// The dialog stays open throughout while one report after another replaces the status, so the
// views are also tested as changes from one to the next, including out of the finished stages.
TEST_F(TopupDialogTest, EveryStatusViewShowsItsPartsAndItsButtons) {
    ASSERT_NO_FATAL_FAILURE(open());
    struct Case {
        const char* file;
        const char* json;
        const char* view;
        const char* shown;   // the view's own part
        const char* button;  // its button, or "" for none
    };
    // The view follows from the stage and, for "waiting-payment", from the url: with one the QR
    // view is shown, without one the plain waiting view. Failed, rejected, expired and cancelled
    // share one view and its retry button, while "confirming" offers no button at all.
    const Case cases[] = {
        {"topup-waiting-payment-qr.png",
         R"({"id":"h1","stage":"waiting-payment","amount":50000,"via":"online",
             "url":"https://pay.example/p/h1","label":"در انتظار پرداخت"})",
         "qr", "topup-qr", "topup-cancel"},
        {"topup-waiting-cashier.png",
         R"({"id":"h2","stage":"waiting-cashier","amount":200000,"via":"cashier",
             "label":"صندوقدار درخواست را می‌بیند"})",
         "waiting", "topupAmountText", "topup-cancel"},
        {"topup-waiting-payment-plain.png",
         R"({"id":"h3","stage":"waiting-payment","amount":50000,"via":"online",
             "label":"در انتظار پرداخت"})",
         "waiting", "topupAmountText", "topup-cancel"},
        {"topup-confirming.png",
         R"({"id":"h4","stage":"confirming","amount":100000,"via":"cashier",
             "label":"در حال تأیید"})",
         "waiting", "topupAmountText", ""},
        {"topup-done.png",
         R"({"id":"h5","stage":"done","amount":100000,"via":"online","label":"اعتبار اضافه شد"})",
         "done", "topupDoneView", "topup-back"},
        {"topup-failed.png",
         R"({"id":"h6","stage":"failed","amount":100000,"via":"online","label":"Hub پاسخ نداد؛ از صندوقدار بخواهید برنامهٔ Hub را به‌روز کند"})",
         "failed", "topupFailedView", "topup-retry"},
        {"topup-rejected.png",
         R"({"id":"h7","stage":"rejected","amount":100000,"via":"cashier","label":"رد شد"})",
         "failed", "topupFailedView", "topup-retry"},
        {"topup-expired.png",
         R"({"id":"h8","stage":"expired","amount":100000,"via":"online","label":"مهلت تمام شد"})",
         "failed", "topupFailedView", "topup-retry"},
        {"topup-cancelled.png",
         R"({"id":"h9","stage":"cancelled","amount":100000,"via":"card","label":"شارژ لغو شد"})",
         "failed", "topupFailedView", "topup-retry"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        report(k.json);
        // Fatal, because the checks below look for parts that belong to this view.
        ASSERT_EQ(view(), k.view);
        EXPECT_TRUE(showsItem(QString::fromLatin1(k.shown)));
        EXPECT_FALSE(showsItem("topup-submit"));
        EXPECT_FALSE(showsItem("topupForm"));
        // Compares the presence of each of the three buttons with the expected name, so an extra
        // button fails as well as a missing one. An empty name matches none of them.
        for (const char* b : {"topup-cancel", "topup-back", "topup-retry"})
            EXPECT_EQ(showsItem(QString::fromLatin1(b)), QByteArray(b) == k.button) << b;
        // A copy of the status the controller now holds, so the texts on screen are compared with
        // its data and not with the JSON.
        const TopupStatus status = *c->topup();
        // Marked as a right-to-left line, so a label that opens with "Hub" keeps its order.
        if (QByteArray(k.view) != "qr") EXPECT_EQ(drawnOf("topupLabel"), u'\u200f' + status.label);
        if (QByteArray(k.view) == "waiting")
            EXPECT_EQ(textOf("topupAmountText"), formatToman(status.amount));
        if (QByteArray(k.view) == "qr") {
            // The QR item carries the payment address itself as its text, so the test needs no
            // decoding of the picture.
            EXPECT_EQ(item("topup-qr")->property("text").toString(), "https://pay.example/p/h1");
            EXPECT_EQ(item("topup-qr")->width(), 200);
            EXPECT_EQ(drawnOf("topupPayLine"),
                      "\u200fQR را با دوربین گوشی بخوان و " + formatToman(50000) + " را پرداخت کن");
        }
        if (QByteArray(k.view) == "done") EXPECT_EQ(textOf("topupResultTitle"), "شارژ انجام شد");
        if (QByteArray(k.view) == "failed") EXPECT_EQ(textOf("topupResultTitle"), "شارژ انجام نشد");
        grab(QString::fromLatin1(k.file));
    }
}

TEST_F(TopupDialogTest, TheCardViewCopiesPlainLatinDigits) {
    ASSERT_NO_FATAL_FAILURE(open());
    // This one comes over the link, as a signed hub command.
    hub.sendSigned(
        "command",
        {{"kind", "topup"},
         {"id", "h-card"},
         {"stage", "waiting-transfer"},
         {"amount", 100000},
         {"via", "card"},
         {"ex", 100037},
         {"label", "در انتظار واریز"},
         {"card", QJsonObject{{"n", "6037991234567890"}, {"h", "علی رضایی"}, {"b", "ملت"}}}});
    // Unlike report(), a command sent over the link arrives later, so the view has to be waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return view() == "card"; }, 10000));
    test::spinFor(100);
    // The sum to transfer is 100037, taken from "ex", and not the round amount of 100000.
    EXPECT_EQ(textOf("transfer-exact"), formatToman(100037));
    // On screen the number is in Persian digits in groups of four; the clipboard check below
    // expects the same sixteen digits in Latin form without spaces.
    EXPECT_EQ(textOf("transfer-card"), "۶۰۳۷ ۹۹۱۲ ۳۴۵۶ ۷۸۹۰");
    EXPECT_EQ(textOf("transfer-owner"), "به نام علی رضایی · بانک ملت");
    EXPECT_TRUE(showsItem("transfer-owner"));
    EXPECT_TRUE(showsItem("topup-cancel"));
    // The number runs left to right, its copy button after it on the right.
    QQuickItem* number = item("transfer-card");
    // The direction is read from the parent that lays out the number and its button, because the
    // rest of the dialog runs right to left.
    EXPECT_EQ(number->parentItem()->property("effectiveLayoutDirection").toInt(),
              int(Qt::LeftToRight));
    EXPECT_LT(Scene::sceneRect(number).right(), Scene::sceneRect(item("copy-card")).left());
    grab("topup-card.png");

    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text makes the copy visible as a change. The second wait uses the first copied value
    // in the same way, so it cannot end on the old content.
    clipboard->setText("before");
    click("copy-amount");
    ASSERT_TRUE(waitUntil([&] { return clipboard->text() != "before"; }));
    EXPECT_EQ(clipboard->text(), "100037");
    click("copy-card");
    ASSERT_TRUE(waitUntil([&] { return clipboard->text() != "100037"; }));
    EXPECT_EQ(clipboard->text(), "6037991234567890");

    // Only the bank: the bank line alone; neither: no line at all.
    report(R"({"id":"h-card","stage":"waiting-transfer","amount":100000,"via":"card","ex":100037,
               "card":{"n":"6037991234567890","h":"","b":"ملت"}})");
    // With an empty "h", both the name part and the dot between the parts are left out.
    EXPECT_EQ(textOf("transfer-owner"), "بانک ملت");
    EXPECT_TRUE(showsItem("transfer-owner"));
    grab("topup-card-bank-only.png");
    report(R"({"id":"h-card","stage":"waiting-transfer","amount":100000,"via":"card","ex":100037,
               "card":{"n":"6037991234567890"}})");
    // The line is hidden now, so textOf() would give its missing marker; the empty text is
    // therefore read from the form.
    EXPECT_EQ(form->property("ownerLine").toString(), "");
    EXPECT_FALSE(showsItem("transfer-owner"));
    grab("topup-card-no-owner.png");

    // Cancel shows "cancelled" at once; retry brings the form back with the card method.
    click("topup-cancel");
    // Read straight after the click, so the status has changed without waiting for an answer from
    // the hub.
    EXPECT_EQ(c->topup()->stage, "cancelled");
    EXPECT_EQ(view(), "failed");
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("event").size() > 0; }, 10000));
    // This top-up came from the hub and not from the form, so the form's own method is still the
    // default. It is set here so that the check after retry can show that the choice is kept.
    form->setProperty("method", "card");
    click("topup-retry");
    EXPECT_FALSE(c->topup());
    EXPECT_EQ(view(), "form");
    EXPECT_TRUE(shown());
    EXPECT_TRUE(item("via-card")->property("selected").toBool());
}

// The status lives in the controller and not in the dialog, so closing hides it and opening again
// finds it unchanged.
TEST_F(TopupDialogTest, ClosingDuringAPendingTopupAndOpeningAgainShowsTheSameStatus) {
    ASSERT_NO_FATAL_FAILURE(open());
    report(R"({"id":"h1","stage":"waiting-payment","amount":50000,"via":"online",
               "url":"https://pay.example/p/h1"})");
    ASSERT_EQ(view(), "qr");
    click("topup-close");
    ASSERT_TRUE(waitUntil([&] { return !shown(); }));
    EXPECT_EQ(c->topup()->stage, "waiting-payment");  // closing does not cancel
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(view(), "qr");
    EXPECT_TRUE(showsItem("topup-qr"));
    EXPECT_EQ(item("topup-qr")->property("text").toString(), "https://pay.example/p/h1");
    grab("topup-reopened-qr.png");

    // Done: "back to the game" forgets it and closes; the next opening is the form.
    report(R"({"id":"h1","stage":"done","amount":50000,"via":"online","label":"اضافه شد"})");
    // This button does two things, where the close button above does one: it clears the
    // controller's status and it closes the dialog.
    click("topup-back");
    ASSERT_TRUE(waitUntil([&] { return !shown(); }));
    EXPECT_FALSE(c->topup());
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(view(), "form");
}

TEST_F(TopupDialogTest, TheDialogClosesWhenTheViewLeavesHome) {
    ASSERT_NO_FATAL_FAILURE(open());
    // The first of two ways to leave Home, started on the agent itself, so the new view can be
    // checked at once.
    c->enterWindows();  // the customer goes back to the game: the chip replaces home
    ASSERT_NE(c->view(), AgentView::Home);
    ASSERT_TRUE(waitUntil([&] { return !shown(); }));
    c->goHome();
    ASSERT_EQ(c->view(), AgentView::Home);
    EXPECT_FALSE(shown());  // coming back does not open it by itself

    ASSERT_NO_FATAL_FAILURE(open());
    // The second way comes from the hub. The first wait covers the delivery of the state, the
    // second the closing of the dialog that follows from it.
    hub.sendSigned("state", {{"mode", "locked"}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Locked; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !shown(); }));
}

}  // namespace
}  // namespace quillarene

namespace quillarene {
namespace {

// The form from the keyboard: the amount has the keys as the dialog opens, Tab and Shift+Tab
// move between it and the send button, Enter sends.
TEST_F(TopupDialogTest, TheAmountHasTheKeysTabReachesTheButtonAndEnterSends) {
    ASSERT_NO_FATAL_FAILURE(open());
    QQuickItem* amount = item("topup-amount");
    ASSERT_TRUE(amount);
    // No click comes before this, so the focus was given by opening the dialog.
    EXPECT_EQ(window->activeFocusItem(), amount);
    // A valid amount, 400 steps of 50, so that the Enter below is not refused.
    test::typeText(window, "20000");
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), item("topup-submit"));
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->activeFocusItem(), amount);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return topupRequests().size() == 1; }, 10000));
    EXPECT_EQ(topupRequests()[0].value("amount").toInteger(), 20000);
    // The status view holds no field: the hidden amount gives the keys up.
    ASSERT_TRUE(waitUntil([&] { return view() != "form"; }));
    test::spinFor(60);
    QQuickItem* holder = window->activeFocusItem();
    // Either nothing has the focus or a visible item has it. A hidden holder would go on taking
    // the keys while the status is shown.
    EXPECT_TRUE(!holder || holder->isVisible());
}

// In a window too short for the whole form, the explanation under the amount is either whole
// in the body's room or the body's bar shows at rest that there is more below; scrolled to its
// end, the body shows it whole.
TEST_F(TopupDialogTest, ABodyTooTallForItsRoomShowsItsBarAtRest) {
    // Resized before opening, so the dialog is laid out for the small window from the start. The
    // wait is needed because the window system may apply the new size later.
    window->resize(1000, 500);
    ASSERT_TRUE(waitUntil([&] { return window->height() == 500; }));
    ASSERT_NO_FATAL_FAILURE(open());
    auto* body = qobject_cast<QQuickItem*>(item("topupBody"));
    ASSERT_TRUE(body);
    // Counts the methods whose explanation does not fit, so the test cannot pass without having
    // checked the bar.
    int cut = 0;
    for (const char* via : {"via-online", "via-card", "via-cashier"}) {
        SCOPED_TRACE(via);
        ASSERT_NO_FATAL_FAILURE(click(QString::fromLatin1(via)));
        // The previous round may have left the body scrolled to its end, while the bar has to be
        // judged at the top.
        body->setProperty("contentY", 0);
        test::spinFor(300);
        QQuickItem* explanation = item("topupExplanation");
        ASSERT_TRUE(explanation);
        // In scene coordinates, like the explanation's rectangle, so the two can be compared.
        // Scrolling moves the content and not the body, so the value still holds after it.
        const QRectF room = Scene::sceneRect(body);
        // Null when the bar is not shown, which both branches below rely on.
        QQuickItem* bar = item("topupScrollBar");
        // Skips the four characters of "via-", so "via-card" gives a file name ending in "card".
        grab(QStringLiteral("topup-form-1000x500-%1.png").arg(QString::fromLatin1(via + 4)));
        // Half a pixel of tolerance keeps a rounded edge from counting as cut off.
        if (Scene::sceneRect(explanation).bottom() > room.bottom() + 0.5) {
            ++cut;
            ASSERT_TRUE(bar) << "the explanation ends below the body's room with no bar";
            // Being visible is not enough, as a bar can be faded out while nobody scrolls. The
            // opacity of the bar and of its thumb is therefore checked too.
            EXPECT_GT(bar->opacity(), 0.5);
            QQuickItem* thumb = bar->property("contentItem").value<QQuickItem*>();
            ASSERT_TRUE(thumb);
            EXPECT_TRUE(thumb->isVisible());
            EXPECT_GT(thumb->opacity(), 0.5);
            EXPECT_GE(thumb->height(), 8);
            // The size is the share of the content that fits in the view; 1.0 would mean there is
            // nothing to scroll.
            EXPECT_LT(bar->property("size").toDouble(), 1.0);
            // Scrolled to its end, the body shows the explanation whole.
            body->setProperty("contentY",
                              body->property("contentHeight").toDouble() - body->height());
            test::spinFor(100);
            EXPECT_LE(Scene::sceneRect(explanation).bottom(), room.bottom() + 0.5);
        } else {
            EXPECT_FALSE(bar && bar->isVisible()) << "a bar on a body that fits";
        }
    }
    // The smallest size does leave the body short of room for some method.
    EXPECT_GT(cut, 0);
}

}  // namespace
}  // namespace quillarene
