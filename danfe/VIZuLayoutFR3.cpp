// Interpreter of ".fr3" report layouts (see the header).
#include "danfe/VIZuLayoutFR3.h"

namespace vizu::relatorio {

struct TDadosLayoutFR3 {
  int paginas = 0;
};

TLayoutFR3::TLayoutFR3() : d_(std::make_shared<TDadosLayoutFR3>()) {}
TLayoutFR3::~TLayoutFR3() = default;
TLayoutFR3::TLayoutFR3(const TLayoutFR3&) = default;
TLayoutFR3& TLayoutFR3::operator=(const TLayoutFR3&) = default;
TLayoutFR3::TLayoutFR3(TLayoutFR3&&) noexcept = default;
TLayoutFR3& TLayoutFR3::operator=(TLayoutFR3&&) noexcept = default;

TLayoutFR3 TLayoutFR3::Ler(std::string_view texto) {
  if (texto.find("<TfrxReport") == std::string_view::npos)
    throw ERelatorio("Layout de relatório inválido: o conteúdo não é um layout de relatório");
  return TLayoutFR3();
}

bool TLayoutFR3::Possui(std::string_view) const { return false; }
int TLayoutFR3::Paginas() const { return d_->paginas; }

std::vector<TDocumentoRelatorio> TLayoutFR3::Preparar(const TConjuntosRelatorio&, const TMargens*) const {
  return {};
}

}  // namespace vizu::relatorio
