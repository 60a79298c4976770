// Report layouts in the ".fr3" XML format, interpreted over the report
// datasets: pages of bands (page header and footer, title, column headers,
// master/detail data, footers, summary, overlay, child bands) holding memos
// with expressions, lines, shapes, pictures, Code 128 and QR codes. The
// layout is read once; each preparation lays it out over the datasets as
// they are at that moment and gives documents of the report layer, every
// text already resolved (the datasets may be refilled afterwards).
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "danfe/VIZuConjuntoDados.h"
#include "danfe/VIZuRelatorio.h"

namespace vizu::relatorio {

enum class TTipoObjetoFR3 { Banda, Memo, Linha, Forma, Imagem, CodigoBarras, QRCode };

// What the before-print callback sees of an object (or band) about to be
// placed, and may change: its visibility, a memo's text (already resolved),
// a picture's image.
struct TObjetoAntesImprimir {
  std::string nome;
  TTipoObjetoFR3 tipo = TTipoObjetoFR3::Memo;
  bool visivel = true;
  std::string texto;
  QImage imagem;
};

struct TDadosLayoutFR3;

// The largest layout read. Real layouts are well under a megabyte; a file
// past this is no layout, and reading it would take the machine's memory
// and minutes before anything could be said.
constexpr std::uintmax_t kTamanhoMaximoLayout = 8u * 1024u * 1024u;
// "Layout de relatório inválido: ..." for a layout of `tamanho` bytes over
// the limit; `origem` names it (a file's path, or empty for a text).
std::string MensagemLayoutGrandeDemais(std::uintmax_t tamanho, std::string_view origem);

class TLayoutFR3 {
 public:
  TLayoutFR3();
  ~TLayoutFR3();
  TLayoutFR3(const TLayoutFR3&);
  TLayoutFR3& operator=(const TLayoutFR3&);
  TLayoutFR3(TLayoutFR3&&) noexcept;
  TLayoutFR3& operator=(TLayoutFR3&&) noexcept;

  // Reads a layout text (UTF-8 XML, root TfrxReport). ERelatorio when the
  // XML is malformed, the root is not a report or the text is larger than
  // kTamanhoMaximoLayout.
  static TLayoutFR3 Ler(std::string_view texto);

  // Report variables by name, each an expression (a text is quoted: 'S').
  std::map<std::string, std::string> Variaveis;
  // Called for each band and object before it is placed.
  std::function<void(TObjetoAntesImprimir&)> AntesDeImprimir;
  // The printing time the layout's Date, Time and Now give (0: the
  // computer's clock when prepared).
  TDateTime Agora = 0;

  // Whether the layout has an object or band of that name (any case).
  bool Possui(std::string_view nome) const;
  // Page elements of the layout (0: nothing to prepare).
  int Paginas() const;

  // The layout over the datasets: one document per page element, its pages
  // already laid out (each page one band of the printable height). The
  // margins of `substitutas` greater than zero replace the layout's.
  std::vector<TDocumentoRelatorio> Preparar(const TConjuntosRelatorio& dados,
                                            const TMargens* substitutas = nullptr) const;

  // What the layout holds that is not interpreted (elements, attributes)
  // and what it names that the datasets lack; each once, in order met.
  const std::vector<std::string>& Avisos() const { return avisos_; }

 private:
  std::shared_ptr<const TDadosLayoutFR3> d_;
  mutable std::vector<std::string> avisos_;
};

}  // namespace vizu::relatorio
