#include "TForm11.h"

#include "core/Constants.h"
#include "shell/WsQz.h"

namespace travesa::shell {

TForm11::TForm11() {
    setObjectName("TForm11");
    const std::string address = URLServicioTimbres();
    wsqz::registerWsQz(address);
    HTTPRIO1 = new THTTPRIO(this);
    HTTPRIO1->setObjectName("HTTPRIO1");
    HTTPRIO1->service = wsqz::kServiceName;
    HTTPRIO1->port = wsqz::kPortName;
    HTTPRIO1->wsdlLocation = QString::fromStdString(wsqz::wsdlAddress(address));
    HTTPRIO1->encoding = "utf-8";
}

}  // namespace travesa::shell
