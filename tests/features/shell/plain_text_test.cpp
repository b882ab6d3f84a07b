// Every text element of the QML module is plain text. Qt's automatic rich-text detection would
// render a hub message or a game description holding "<img src=...>" as HTML and fetch the
// picture, so no Text, Label, TextEdit or TextArea may be left on its default format.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <memory>

#include "qml/qml_engine.h"

namespace quillarene {
namespace {

// The element types that can show rich text. TextInput and TextField cannot (they have no
// textFormat at all; see InputsHaveNoRichTextMode), and a component over one of these types is
// checked where it is defined (AppText, Icon).
const QStringList kRichCapable = {"Text", "Label", "TextEdit", "TextArea"};
const QStringList kPlainValues = {"Text.PlainText", "TextEdit.PlainText"};
// Controls whose own label (Basic style) is a Text on the automatic format: one of them that
// shows a `text` must bring its own contentItem (an AppText), and a `title` its own header or
// label. The attached ToolTip cannot be given one, so `ToolTip.text` is refused outright.
const QStringList kLabelledControls = {
    "Button",        "RoundButton",   "ToolButton",     "TabButton",
    "DelayButton",   "CheckBox",      "RadioButton",    "Switch",
    "CheckDelegate", "RadioDelegate", "SwitchDelegate", "ItemDelegate",
    "SwipeDelegate", "MenuItem",      "MenuBarItem",    "ToolTip"};
const QStringList kTitledControls = {"Dialog", "GroupBox"};

struct Fault {
    int line;
    QString what;
};

// Comments and string literals blanked (newlines kept), so braces and names inside them do
// not count.
QString codeOnly(const QString& source) {
    QString out = source;
    const int n = int(out.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = out[i];
        if (c == '/' && i + 1 < n && out[i + 1] == '/') {
            while (i < n && out[i] != '\n') out[i++] = ' ';
        } else if (c == '/' && i + 1 < n && out[i + 1] == '*') {
            for (; i < n && !(out[i] == '*' && i + 1 < n && out[i + 1] == '/'); ++i)
                if (out[i] != '\n') out[i] = ' ';
            if (i < n) out[i] = ' ';
            if (i + 1 < n) out[++i] = ' ';
        } else if (c == '"' || c == '\'' || c == '`') {
            for (++i; i < n && out[i] != c; ++i) {
                if (out[i] == '\\' && i + 1 < n) out[i++] = ' ';
                if (out[i] != '\n') out[i] = ' ';
            }
        }
    }
    return out;
}

// The element type a "{" opens ("Text" for "Text {", "contentItem: T.Label {",
// "component X: Text {"; "Behavior" for "Behavior on opacity {"), or empty for a script
// block, a group property or an object literal.
QString openedType(const QString& code, int brace) {
    static const QRegularExpression tail(
        QStringLiteral(R"((?:([A-Za-z_][\w.]*)\s+on\s+)?([A-Za-z_][\w.]*)\s*$)"));
    // A type name and "on" fit well within the last 200 characters.
    const int from = std::max(0, brace - 200);
    const QString before = code.mid(from, brace - from);
    const QRegularExpressionMatch m = tail.match(before);
    if (!m.hasMatch()) return {};
    const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    const QString last = name.section('.', -1);
    return !last.isEmpty() && last.at(0).isUpper() ? last : QString();
}

std::vector<Fault> plainTextFaults(const QString& source) {
    struct Frame {
        QString type;
        int line;
        bool plain = false;
        QStringList bindings;  // names bound directly in this element
    };
    const QString code = codeOnly(source);
    static const QRegularExpression format(QStringLiteral(R"(\btextFormat\s*(:|=)\s*([\w.]+))"));
    static const QRegularExpression binding(QStringLiteral(R"(([A-Za-z_][\w.]*)\s*:(?!:))"));
    std::vector<Fault> faults;
    std::vector<Frame> stack;
    int line = 1;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == '\n') {
            ++line;
        } else if (c == '{') {
            stack.push_back({openedType(code, i), line});
        } else if (c == '}') {
            if (stack.empty()) continue;
            const Frame f = stack.back();
            stack.pop_back();
            const auto binds = [&f](const char* name) {
                return f.bindings.contains(QLatin1String(name));
            };
            if (kRichCapable.contains(f.type) && !f.plain)
                faults.push_back({f.line, f.type + " without textFormat: Text.PlainText"});
            if (kLabelledControls.contains(f.type) && binds("text") && !binds("contentItem"))
                faults.push_back({f.line, f.type + " shows its text in its own rich label"});
            if (kTitledControls.contains(f.type) && binds("title") && !binds("header") &&
                !binds("label"))
                faults.push_back({f.line, f.type + " shows its title in its own rich label"});
        } else if ((c.isLetter() || c == '_') &&
                   (i == 0 || !(code[i - 1].isLetterOrNumber() || code[i - 1] == '_'))) {
            const QRegularExpressionMatch b =
                binding.match(code, i, QRegularExpression::NormalMatch,
                              QRegularExpression::AnchorAtOffsetMatchOption);
            const QString name = b.hasMatch() ? b.captured(1) : QString();
            if (name == QLatin1String("ToolTip.text"))
                faults.push_back({line, "ToolTip.text shows in the shared rich tool tip"});
            if (!name.isEmpty() && !stack.empty() && !stack.back().type.isEmpty() &&
                code[i - 1] != '.')
                stack.back().bindings << name;
        }
        if (c == 't' && code.mid(i, 10) == QLatin1String("textFormat")) {
            const QRegularExpressionMatch m =
                format.match(code, i, QRegularExpression::NormalMatch,
                             QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch() || (i > 0 && (code[i - 1].isLetterOrNumber() || code[i - 1] == '_')))
                continue;
            const bool plain = kPlainValues.contains(m.captured(2));
            if (!plain) faults.push_back({line, "textFormat set to " + m.captured(2)});
            // A binding counts for the element it sits in directly.
            if (plain && m.captured(1) == ":" && !stack.empty() && !stack.back().type.isEmpty())
                stack.back().plain = true;
        }
    }
    return faults;
}

QString describe(const std::vector<Fault>& faults) {
    QStringList lines;
    for (const Fault& f : faults) lines << QStringLiteral("line %1: %2").arg(f.line).arg(f.what);
    return lines.join('\n');
}

TEST(PlainText, TheScanFindsEveryTextLeftOnItsDefaultFormat) {
    struct Case {
        const char* name;
        const char* qml;
        std::vector<int> faultLines;
    };
    const std::vector<Case> cases = {
        {"plain",
         "Item {\n  Text {\n    text: hub.message\n    textFormat: Text.PlainText\n  }\n}",
         {}},
        {"default format", "Item {\n  Text {\n    text: game.description\n  }\n}", {2}},
        {"one line", "Text { text: x; textFormat: Text.PlainText }", {}},
        {"a label as content item", "Button {\n  contentItem: Label { text: parent.text }\n}", {2}},
        {"qualified", "T.Label {\n  textFormat: Text.PlainText\n}", {}},
        {"inline component", "Item {\n  component Note: Text { }\n  Note { }\n}", {2}},
        {"text edit", "TextEdit {\n  textFormat: TextEdit.PlainText\n}", {}},
        {"text area", "TextArea {\n  text: x\n}", {1}},
        {"the child's format is not the parent's",
         "Text {\n  Text {\n    textFormat: Text.PlainText\n  }\n}",
         {1}},
        {"a rich format anywhere",
         "AppText {\n  textFormat: Text.RichText\n}\nItem {\n  Component.onCompleted: "
         "label.textFormat = Text.StyledText\n}",
         {2, 5}},
        {"a chosen format",
         "Text {\n  textFormat: rich ? Text.RichText : Text.PlainText\n}",
         {2, 1}},
        {"names in comments and texts do not count",
         "Item {\n  // Text {\n  property string s: \"Text {\"\n  /* Label { } */\n}",
         {}},
        {"look-alikes",
         "Item {\n  TextSwap { }\n  TextInput { }\n  AppText { }\n  Behavior on "
         "opacity { NumberAnimation { } }\n  function f() { if (a) { } }\n}",
         {}},
        {"a button's own label", "Button {\n  text: game.name\n}", {1}},
        {"a button with its own content",
         "Button {\n  id: b\n  text: game.name\n  contentItem: AppText { text: b.text }\n}",
         {}},
        {"a button without text", "Button {\n  onClicked: go()\n}", {}},
        {"a check box's own label", "CheckBox { text: x }", {1}},
        {"a tool tip", "ToolTip {\n  text: x\n}", {1}},
        {"the attached tool tip", "Item {\n  ToolTip.text: hub.message\n}", {2}},
        {"a dialog's own title", "Dialog {\n  title: x\n}", {1}},
        {"a dialog with its own header",
         "Dialog {\n  title: x\n  header: AppText { text: x }\n}",
         {}},
        {"a child's text is not the control's",
         "Button {\n  Item { property string text: x }\n}",
         {}},
        {"group and script blocks",
         "Text {\n  font { bold: true }\n  onTextChanged: { x() }\n  "
         "textFormat: Text.PlainText\n}",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> lines;
        for (const Fault& f : plainTextFaults(QString::fromUtf8(c.qml))) lines.push_back(f.line);
        EXPECT_EQ(lines, c.faultLines);
    }
}

// The module's QML as it ships: the sources compiled into the application's resources.
QStringList moduleQmlFiles() {
    QStringList files;
    QDirIterator it(QStringLiteral(":/qt/qml/Quillarene"), {"*.qml"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

TEST(PlainText, EveryTextOfTheModuleIsPlain) {
    QQmlEngine engine;
    useQmlModule(engine);  // links the module and its resources in
    const QStringList files = moduleQmlFiles();
    QStringList names;
    for (const QString& f : files) names << QFileInfo(f).fileName();
    // Both folders of the module are there.
    for (const char* known : {"AppText.qml", "Icon.qml", "AgentShell.qml", "BootScreen.qml",
                              "AdminDialog.qml", "LockScreen.qml"})
        EXPECT_TRUE(names.contains(known)) << known;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::vector<Fault> faults = plainTextFaults(QString::fromUtf8(file.readAll()));
        EXPECT_TRUE(faults.empty()) << describe(faults).toStdString();
    }
}

// Why the scan leaves TextInput and TextField alone and covers the other four.
TEST(PlainText, InputsHaveNoRichTextModeAndTheOthersDo) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import QtQuick.Controls.Basic
Item {
    TextInput { objectName: "TextInput" }
    TextField { objectName: "TextField" }
    Text { objectName: "Text" }
    Label { objectName: "Label" }
    TextEdit { objectName: "TextEdit" }
    TextArea { objectName: "TextArea" }
})",
                      QUrl(QStringLiteral("qrc:/plain_text/Inputs.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    struct Case {
        const char* type;
        bool hasFormat;
    };
    for (const Case& c : {Case{"TextInput", false}, Case{"TextField", false}, Case{"Text", true},
                          Case{"Label", true}, Case{"TextEdit", true}, Case{"TextArea", true}}) {
        SCOPED_TRACE(c.type);
        QObject* item = root->findChild<QObject*>(QString::fromLatin1(c.type));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->metaObject()->indexOfProperty("textFormat") >= 0, c.hasFormat);
        EXPECT_EQ(kRichCapable.contains(QLatin1String(c.type)), c.hasFormat);
    }
}

// Why the scan asks the labelled controls for a content item: their own labels guess.
TEST(PlainText, ControlsShowTheirTextInLabelsOnTheAutomaticFormat) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import QtQuick.Controls.Basic
Item {
    Button { objectName: "Button"; text: "<b>x</b>" }
    CheckBox { objectName: "CheckBox"; text: "<b>x</b>" }
    ToolTip { objectName: "ToolTip"; text: "<b>x</b>" }
    Dialog { objectName: "Dialog"; title: "<b>x</b>" }
})",
                      QUrl(QStringLiteral("qrc:/plain_text/Controls.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    for (const char* type : {"Button", "CheckBox", "ToolTip", "Dialog"}) {
        SCOPED_TRACE(type);
        QObject* control = root->findChild<QObject*>(QString::fromLatin1(type));
        ASSERT_TRUE(control);
        bool guessing = false;
        for (QObject* child : control->findChildren<QObject*>())
            if (child->property("text").toString() == "<b>x</b>" &&
                child->property("textFormat").toInt() == 2 /* Text.AutoText */)
                guessing = true;
        EXPECT_TRUE(guessing);
        EXPECT_TRUE(kLabelledControls.contains(QLatin1String(type)) ||
                    kTitledControls.contains(QLatin1String(type)));
    }
}

}  // namespace
}  // namespace quillarene
