#pragma once
#include <QObject>
#include <QVector>

#include <functional>
#include <thread>

// Finds a new order for the list on a thread of its own, from copies made
// before it starts, and hands it to the owner's thread: a large list is
// sorted without the windows waiting on it.
class SortJob : public QObject {
    Q_OBJECT
public:
    // `find` runs on the job's thread and must touch only what it holds.
    SortJob(std::function<QVector<int>()> find, QObject* parent);
    ~SortJob() override;   // waits for the thread

signals:
    void found(const QVector<int>& order);

private:
    std::thread thread_;
};
