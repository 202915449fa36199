#include "shell/WsQz.h"

#include "core/Encoding.h"

namespace travesa::shell::wsqz {

namespace {

Registration make(const std::string& unit, const std::string& address, const char* const (&names)[3]) {
    Registration r{unit, kInterfaceName, kInterfaceGuid, address + "/WS-QZ", "utf-8", {}, kArrayOfString};
    const std::vector<std::string> base = {"Usuario", "Password", "RFC", "Serie"};
    for (int i = 0; i < 3; ++i) {
        std::vector<std::string> params = base;
        if (i == 0) params.push_back("Creditos");
        if (i == 2) params.push_back("CFD");
        r.operations.push_back({names[i], params, r.ns + "/" + names[i]});
    }
    return r;
}

}  // namespace

const Operation* Registration::at(int position) const {
    if (position < 1 || position > static_cast<int>(operations.size())) return nullptr;
    return &operations[position - 1];
}

const Registration* InvokeRegistry::lookup(const std::string& guid) const {
    for (const Registration& r : regs_)
        if (iequals(r.guid, guid)) return &r;
    return nullptr;
}

InvokeRegistry& invokeRegistry() {
    static InvokeRegistry registry;
    return registry;
}

Registration registrationWS_QZ1(const std::string& serviceAddress) {
    static const char* const names[3] = {"agregaCliente", "obtieneTimbres", "consumeTimbre"};
    return make("WS_QZ1", serviceAddress, names);
}

Registration registrationWS_QZ(const std::string& serviceAddress) {
    static const char* const names[3] = {"agregarCliente", "consultarCreditos", "generarTimbre"};
    return make("WS_QZ", serviceAddress, names);
}

void registerWsQz(const std::string& serviceAddress) {
    InvokeRegistry& reg = invokeRegistry();
    if (!reg.all().empty()) return;
    reg.add(registrationWS_QZ1(serviceAddress));
    reg.add(registrationWS_QZ(serviceAddress));
}

std::string wsdlAddress(const std::string& serviceAddress) { return serviceAddress + kWsdlPath; }

}  // namespace travesa::shell::wsqz
