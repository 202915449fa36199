#pragma once
// Only one copy of the program runs per program folder: the first copy holds
// a lock file in the folder and listens on a local socket; a later copy that
// finds the lock taken asks the first one, through the socket, to come to the
// front, hands it its command line and ends.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "core/Prompter.h"

namespace travesa::ui {

class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // `folder` is the program folder the guard protects.
    explicit SingleInstanceGuard(const QString& folder, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // True when this copy is the first: it now holds the lock and listens.
    // False when another copy holds it; that copy has been asked to come to
    // the front and given `arguments`.
    bool claim(const QStringList& arguments);

    bool isFirst() const { return first_; }
    // The socket name for a program folder (one per user and folder).
    static QString serverName(const QString& folder);

signals:
    // In the first copy: a later copy started with these arguments.
    void anotherStarted(const QStringList& arguments);

private:
    void onConnection();

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    bool first_ = false;
};

// Takes the program folder for this run, before anything of it is read:
// true when this run holds it now. False, once the person is told
// "<program> ya se está ejecutando en esta carpeta", when another program
// (another copy, or the backup tool in a backup or restore) holds it.
bool takeProgramFolder(SingleInstanceGuard& guard, const QStringList& arguments, Prompter& prompter);

}  // namespace travesa::ui
