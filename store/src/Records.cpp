/*
 * Gives each C record its field table, listing members in the struct's declaration order. Each
 * entry names the column a char* member maps to, or nullptr for a member held in memory only. The
 * templates in Records.h walk these tables to allocate, fill, bind, free and build SQL for
 * records. Adding an entry is all a member needs to take part in every one of those steps.
 */
#include "Records.h"

namespace kestrom {

namespace {

using C = TComprobante;
// Columns of the invoice register; credito, Server, Rfc and AppPath are not stored.
constexpr Field<C> kComprobante[] = {
    {"nombreSucursal", &C::nombreSucursal},
    {"serie", &C::serie},
    {"folio", &C::folio},
    {"fecha", &C::fecha},
    {"noAprobacion", &C::noAprobacion},
    {"anoAprobacion", &C::anoAprobacion},
    {"total", &C::total},
    {"estado", &C::estadoComprobante},
    {"tipoComprobante", &C::tipoComprobante},
    {"fechaPago", &C::fechaPago},
    {nullptr, &C::credito},
    {"rfcReceptor", &C::rfcReceptor},
    {"nombreReceptor", &C::nombreReceptor},
    {"formaPago", &C::formaDePago},
    {"noCertificado", &C::noCertificado},
    {"subtotal", &C::subTotal},
    {"descuento", &C::descuento},
    {"motivoDescuento", &C::motivoDescuento},
    {"tipoCambio", &C::tipoDeCambio},
    {"moneda", &C::moneda},
    {"metodoPago", &C::metodoDePago},
    {"lugarExpedicion", &C::lugarExpedicion},
    {"numCtaPago", &C::numCtaPago},
    {nullptr, &C::Server},
    {nullptr, &C::Rfc},
    {nullptr, &C::AppPath},
    {"uuid", &C::uuid},
};

using P = TComprobantePadre;
// Every parent field has a column of the same name.
constexpr Field<P> kPadre[] = {
    {"nParcialidad", &P::nParcialidad}, {"total", &P::total}, {"fecha", &P::fecha},
    {"serie", &P::serie},               {"folio", &P::folio}, {"uuid", &P::uuid},
};

using Q = TComprobanteParcialidad;
// Every instalment field has a column of the same name.
constexpr Field<Q> kParcialidad[] = {
    {"uuidComprobantePadre", &Q::uuidComprobantePadre},
    {"seriePadre", &Q::seriePadre},
    {"folioPadre", &Q::folioPadre},
    {"uuidComprobanteParcialidad", &Q::uuidComprobanteParcialidad},
    {"serieParcialidad", &Q::serieParcialidad},
    {"folioParcialidad", &Q::folioParcialidad},
    {"xParcialidad", &Q::xParcialidad},
    {"totalParcialidad", &Q::totalParcialidad},
};

// Fails to compile when a struct holds more or fewer pointer-sized members than its table has
// entries. For example, a member added without an entry would otherwise never be initialised or
// freed.
static_assert(sizeof(C) == std::size(kComprobante) * sizeof(char*));
static_assert(sizeof(P) == std::size(kPadre) * sizeof(char*));
static_assert(sizeof(Q) == std::size(kParcialidad) * sizeof(char*));

}  // namespace

// Defined here so the tables stay private to this file while Records.h declares the
// specializations.
template <>
std::span<const Field<C>> fieldsOf<C>() { return kComprobante; }
template <>
std::span<const Field<P>> fieldsOf<P>() { return kPadre; }
template <>
std::span<const Field<Q>> fieldsOf<Q>() { return kParcialidad; }

}  // namespace kestrom
