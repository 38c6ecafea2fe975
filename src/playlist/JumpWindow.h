#pragma once
#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <thread>

class QLineEdit;
class UniformRowsView;
namespace orlix { class Facts; }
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
    ~JumpWindow() override;   // waits for the words being found

    // Titles and artists to match too, as they are read.
    void setTags(const orlix::Facts* tags);
    // Shown with an empty filter, the field focused.
    void open();
    // The rows matching `text`, in list order.
    QVector<int> matches(const QString& text) const;
    // Plays the chosen entry and closes.
    void playChosen();

    QLineEdit* field() const { return field_; }
    UniformRowsView* view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Rows;
    void refilter();
    void changed();
    void followList();
    void indexApart(const QVector<QByteArray>& entries);
    void indexed(QVector<QString> folded, QHash<QByteArray, QString> foldedTags);
    orlix::Player* player_;
    const orlix::Facts* tags_ = nullptr;
    QLineEdit* field_;
    UniformRowsView* view_;
    Rows* rows_;
    QVector<QString> folded_;   // each entry without case or accents, row by row
    QHash<QByteArray, QString> foldedTags_;   // "title artist" of each entry read, folded
    // A long list's words are found on a thread of its own when the window
    // is made. Meanwhile each row's place in the copy it works on (-1: a
    // row inserted or changed since, folded at once), and a filter typed
    // waits for them.
    bool indexing_ = false;
    QVector<int> origin_;
    std::thread indexer_;
    QTimer refilterSoon_;   // the list changed while shown: filtered again soon
};

// An entry's text for matching: lower case, accents dropped.
QString foldForMatching(const QString& text);
