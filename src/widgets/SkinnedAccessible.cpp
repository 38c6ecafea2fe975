/*
 * Describes the skinned controls to Qt's accessibility layer. Once the factory is installed, Qt
 * hands it an object and a class name, and it answers with one of the four interface classes here
 * or with null. The interfaces keep no copy of a control's state: names, values and check marks
 * are read from the widget at each request. Actions go back through the widget's own OnClick or
 * key handling, so they take the same path as the user's input.
 */
#include "widgets/SkinnedAccessible.h"

#include "widgets/TGlowLabel.h"
#include "widgets/TImgBtn.h"
#include "widgets/TIndicator.h"
#include "widgets/TSkinLabel.h"
#include "widgets/TSlideBar.h"
#include "widgets/TToggleMark.h"
#include "widgets/TTrackBar.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>

namespace {

// A control the user clicks: a click is its OnClick, as the mouse gives it.
class PressableAccessible : public QAccessibleWidget {
public:
    PressableAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    // A lamp too offers press rather than toggle, although state() reports it as checkable.
    QStringList actionNames() const override { return {pressAction()}; }
    // Only the Name falls back to the tip and the caption; other kinds of text come straight from
    // the base class. A picture button with neither a name nor a tip has no caption branch and
    // ends at the last line.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString set = QAccessibleWidget::text(t);
            if (!set.isEmpty())
                return set;
            if (!widget()->toolTip().isEmpty())
                return widget()->toolTip();
            if (auto* glow = qobject_cast<TGlowLabel*>(widget()))
                return glow->caption();
            if (auto* lamp = qobject_cast<TToggleMark*>(widget()))
                return lamp->caption();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (auto* lamp = qobject_cast<TToggleMark*>(widget())) {
            s.checkable = true;
            s.checked = lamp->isOn();
        }
        return s;
    }

    void doAction(const QString& name) override
    {
        // Calling OnClick by name serves three widget types without a common base class for them.
        // It must stay known to the meta-object under this name and callable without arguments, or
        // the press does nothing.
        if (name == pressAction() && widget()->isEnabled())
            QMetaObject::invokeMethod(widget(), "OnClick");
    }
};

// A slider or the seek bar: its value, and a step either way as the arrow
// keys give it (so the windows hear it as they hear the user).
class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Slider)
    {
        // Lets Qt report the widgets connected to OnChange() as controlled by this slider.
        addControllingSignal(QStringLiteral("OnChange()"));
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The value interface is the second base and lies at another address than the first, so
        // the cast must come before the pointer turns into void*.
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override
    {
        if (!widget()->isEnabled())
            return;
        // A name that is neither of the two actions is dropped, so it cannot pass for a decrease.
        const bool up = name == increaseAction();
        if (!up && name != decreaseAction())
            return;
        // a vertical slider has its top at Max: Up raises it
        const bool vertical = slide() && slide()->orientation() == TSlideBar::orVertical;
        // For the seek bar slide() is null, so it counts as horizontal: increase sends Right and
        // decrease sends Left.
        const int key = vertical ? (up ? Qt::Key_Up : Qt::Key_Down) : (up ? Qt::Key_Right : Qt::Key_Left);
        // sendEvent() delivers before it returns and does not take ownership, so the event can
        // live on the stack.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &press);
    }

    QVariant currentValue() const override
    {
        return slide() ? slide()->position() : track() ? track()->position() : 0;
    }
    void setCurrentValue(const QVariant& value) override
    {
        // the seek bar moves only as the user moves it: by its steps
        if (slide() && widget()->isEnabled())
            slide()->setPosition(value.toInt());
    }
    QVariant maximumValue() const override { return slide() ? slide()->max() : track() ? track()->max() : 0; }
    QVariant minimumValue() const override { return slide() ? slide()->min() : track() ? track()->min() : 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    // The factory makes this class for two kinds of widget, so callers must test these casts for
    // null.
    TSlideBar* slide() const { return qobject_cast<TSlideBar*>(widget()); }
    TTrackBar* track() const { return qobject_cast<TTrackBar*>(widget()); }
};

// A level bar: its reading, not to be set.
class IndicatorAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit IndicatorAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Indicator) {}
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    // The unchecked cast relies on the factory making this class only for a TIndicator.
    QVariant currentValue() const override { return static_cast<TIndicator*>(widget())->position(); }
    void setCurrentValue(const QVariant&) override {}
    // The scale is fixed at 0 to 100 here and is not asked of the widget.
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

// A caption: the text it shows (bytes as the system names them).
class CaptionAccessible : public QAccessibleWidget {
public:
    explicit CaptionAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        const QString set = QAccessibleWidget::text(t);
        // Name and Value both give the caption when the base class has no text; other kinds are
        // passed on as they are.
        if ((t == QAccessible::Name || t == QAccessible::Value) && set.isEmpty())
            return QString::fromLocal8Bit(static_cast<TSkinLabel*>(widget())->caption());
        return set;
    }
};

// Qt tries the class names from the object's own up through its bases, so a subclass of a control
// listed here is matched too. Null lets the search go on. A returned interface belongs to Qt,
// which deletes it.
QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (className == QLatin1String("TImgBtn") || className == QLatin1String("TGlowLabel"))
        return new PressableAccessible(w, QAccessible::Button);
    if (className == QLatin1String("TToggleMark"))
        return new PressableAccessible(w, QAccessible::CheckBox);
    if (className == QLatin1String("TSlideBar") || className == QLatin1String("TTrackBar"))
        return new SliderAccessible(w);
    if (className == QLatin1String("TIndicator"))
        return new IndicatorAccessible(w);
    if (className == QLatin1String("TSkinLabel"))
        return new CaptionAccessible(w);
    return nullptr;
}

} // namespace

// Registers just the function; interfaces are made later, as Qt asks for them.
void InstallSkinnedAccessibility() { QAccessible::installFactory(factory); }
