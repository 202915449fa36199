#pragma once
// Product constants shared by every program of the suite.
namespace travesa {

// Application title and splash caption; author and creator of the PDFs.
inline constexpr const char* NombreProducto = "Travesa";
// Caption of the main bar and first word of every message-box caption.
inline constexpr const char* TituloSistema = "Travesa";
// The product abbreviation sent with the update check.
inline constexpr const char* AbreviaturaProducto = "QXV";

}  // namespace travesa
