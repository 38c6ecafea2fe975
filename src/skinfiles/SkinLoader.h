#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include <thread>

// Reads a skin chosen from the menu on a thread of its own and shows it on
// the owner's thread once it is read and checked: a huge or hostile archive
// never holds the windows. The newest choice wins: a built-in skin shows at
// once, a user skin chosen while another is read is read next (of several
// only the last), and a read overtaken by a later choice is dropped.
class SkinLoader : public QObject {
    Q_OBJECT
public:
    explicit SkinLoader(QObject* parent = nullptr);
    ~SkinLoader() override;   // waits for the read under way (each is bounded)

    // The one the menu uses, owned by the application.
    static SkinLoader& instance();

    void choose(const QString& name, const QStringList& folders);
    bool reading() const { return thread_.joinable(); }

signals:
    // Once a choice is settled: shown, or refused (said on stderr).
    void done(const QString& name, bool shown);

private:
    void start(const QString& name, const QStringList& folders);

    std::thread thread_;
    quint64 chosen_ = 0;   // counts the choices; a read of an older one is dropped
    bool queued_ = false;
    QString nextName_;
    QStringList nextFolders_;
};
