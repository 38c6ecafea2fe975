#pragma once
#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

class QLineEdit;
class QListView;
class TagCache;
namespace orlix {
class Player;
}

// Jump to a song: typing filters the list by the words of each entry and
// of its title and artist where they have been read (without regard to
// case or accents); Enter plays the one chosen. The words follow the list
// edit by edit; what is shown is filtered again shortly after the last one.
class JumpWindow : public QWidget {
    Q_OBJECT
public:
    JumpWindow(orlix::Player* player, QWidget* owner);

    // Titles and artists to match too, as they are read.
    void setTags(const TagCache* tags);
    // Shown with an empty filter, the field focused.
    void open();
    // The rows matching `text`, in list order.
    QVector<int> matches(const QString& text) const;
    // Plays the chosen entry and closes.
    void playChosen();

    QLineEdit* field() const { return field_; }
    QListView* view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Rows;
    void refilter();
    void changed();
    void followList();
    orlix::Player* player_;
    const TagCache* tags_ = nullptr;
    QLineEdit* field_;
    QListView* view_;
    Rows* rows_;
    QVector<QString> folded_;   // each entry without case or accents, row by row
    QHash<QByteArray, QString> foldedTags_;   // "title artist" of each entry read, folded
    QTimer refilterSoon_;   // the list changed while shown: filtered again soon
};

// An entry's text for matching: lower case, accents dropped.
QString foldForMatching(const QString& text);
