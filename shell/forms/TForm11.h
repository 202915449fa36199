#pragma once
// The hidden form that carries the stamp-credit SOAP client component. It is
// created at start and never shown, so the component never connects.
#include <QObject>
#include <QString>
#include <QWidget>

namespace travesa::shell {

// What the client component is set to: the service, its port, where its
// description is, the encoding it sends and that it checks the server's
// certificate.
class THTTPRIO : public QObject {
    Q_OBJECT
public:
    explicit THTTPRIO(QObject* parent) : QObject(parent) {}
    QString service, port, wsdlLocation, encoding;
    bool verifyPeer = true;
};

class TForm11 : public QWidget {
    Q_OBJECT
public:
    TForm11();
    THTTPRIO* HTTPRIO1;
};

}  // namespace travesa::shell
