#pragma once
// The client side of the stamping provider's stamp-credit SOAP service: the
// interface WS_QZSoap as two units declare it, and the registry of interfaces
// a SOAP client would be built from. Nothing here talks to the network and
// nothing in the program calls an operation; credits and stamps go through
// the stamping library.
#include <cstdint>
#include <string>
#include <vector>

namespace travesa::shell::wsqz {

// The result of every operation.
using ArrayOfString = std::vector<std::string>;
inline constexpr const char* kArrayOfString = "ArrayOfString";

inline constexpr const char* kInterfaceName = "WS_QZSoap";
inline constexpr const char* kInterfaceGuid = "{656DC368-3F17-ADBD-33DB-2CCF86DB4527}";
inline constexpr const char* kServiceName = "WS_QZ";
inline constexpr const char* kPortName = "WS_QZSoap";
inline constexpr const char* kWsdlPath = "/WS-Travesa/WS-QZ.asmx?WSDL";

struct Operation {
    std::string name;
    std::vector<std::string> params;  // Usuario, Password, RFC, Serie [, Creditos | CFD]
    std::string soapAction;           // namespace + "/" + name
};

struct Registration {
    std::string unit;  // "WS_QZ1", "WS_QZ"
    std::string interfaceName;
    std::string guid;
    std::string ns;        // the service address + "/WS-QZ"
    std::string encoding;  // "utf-8"
    std::vector<Operation> operations;  // by position, from 1
    std::string arrayType;              // ArrayOfString, under `ns`

    // The operation at a position counted from 1; nullptr outside 1..3.
    const Operation* at(int position) const;
};

// Every registration made, in order; a lookup by identifier gives the first.
class InvokeRegistry {
public:
    void add(Registration r) { regs_.push_back(std::move(r)); }
    const Registration* lookup(const std::string& guid) const;
    const std::vector<Registration>& all() const { return regs_; }
    void clear() { regs_.clear(); }

private:
    std::vector<Registration> regs_;
};

InvokeRegistry& invokeRegistry();

// Both units' registrations, WS_QZ1 first, under the service address
// (scheme and host, a setting).
Registration registrationWS_QZ1(const std::string& serviceAddress);
Registration registrationWS_QZ(const std::string& serviceAddress);
// Registers both at program start (once; again only after clear()).
void registerWsQz(const std::string& serviceAddress);

// The description address the client component would use.
std::string wsdlAddress(const std::string& serviceAddress);

}  // namespace travesa::shell::wsqz
