#pragma once
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Titles and artists of the list's songs, read from their tags on a thread
// of its own (a disk may be slow; the windows never wait on it) and kept by
// entry text, so edits of the list leave what was read valid.
class TagCache : public QObject {
    Q_OBJECT
public:
    struct Tags {
        QString title, artist;   // empty: the file has no such tag
    };

    explicit TagCache(QObject* parent = nullptr);
    ~TagCache() override;   // stops the thread

    // What was read of an entry; null while it is not read yet.
    const Tags* find(const QByteArray& entry) const;
    // Everything read so far (a copy, which another thread may read).
    QHash<QByteArray, Tags> known() const { return known_; }
    // Asks for entries to be read: `urgent` ones (rows in view) before
    // everything asked earlier, the others after it.
    void want(const QVector<QByteArray>& entries, bool urgent);
    // Calls `done` on this thread once every one of `entries` is read.
    void whenRead(const QVector<QByteArray>& entries, std::function<void()> done);
    // Forgets everything (the files may have changed).
    void clear();

signals:
    // These entries were read (a batch at a time).
    void read(const QVector<QByteArray>& entries);

private:
    void work();
    void wantPart(const QVector<QByteArray>& entries, qsizetype from, bool urgent);
    void take(const QVector<QPair<QByteArray, Tags>>& batch);
    void checkWaiting();

    QHash<QByteArray, Tags> known_;
    QSet<QByteArray> asked_;   // given to the thread, not back yet
    struct Waiting {
        QVector<QByteArray> entries;
        std::function<void()> done;
        qsizetype next = 0;   // entries before it are read
    };
    QVector<Waiting> waiting_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QByteArray> queue_;
    bool stop_ = false;
    std::thread thread_;
};
