#include "playlist/SortJob.h"

#include <pthread.h>

SortJob::SortJob(std::function<QVector<int>()> find, QObject* parent) : QObject(parent)
{
    thread_ = std::thread([this, find = std::move(find)]() mutable {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "orlix-sorting");
#endif
        QVector<int> order = find();
        find = nullptr;   // and the copies it held, before the owner applies the order
        QMetaObject::invokeMethod(this, [this, o = std::move(order)] { emit found(o); }, Qt::QueuedConnection);
    });
}

SortJob::~SortJob()
{
    if (thread_.joinable())
        thread_.join();
}
