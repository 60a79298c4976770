// The portrait DANFE: one NF-e on A4 sheets, with the receipt stub, the
// issuer header with the key's bar code on every page, the parties, invoice,
// taxes and transport blocks on page 1, the item table over as many pages as
// it takes, and the additional data (with its continuation) at page 1's foot.
#pragma once

#include <QFont>
#include <QImage>

#include <optional>
#include <string>
#include <vector>

#include "danfe/VIZuNFeDANFeRL.h"
#include "danfe/VIZuNFeDANFeRLDados.h"
#include "danfe/VIZuNFeDANFeRLTela.h"

namespace vizu {

class TfrlDANFeRLRetrato : public TfrlDANFeRL {
 public:
  relatorio::TDocumentoRelatorio Montar() override;

 protected:
  // One cell of a box row: its edges in the 742-pixel layout.
  struct TCelula {
    double x1, x2;
    const char* legenda;
    std::string valor;
    int alinhamento = tela::kEsquerda | tela::kBase;
  };
  // Slots of the duplicates or payments grid.
  struct TLayoutGrade {
    int Maximo, PorLinha, Passo, PrimeiraLinha, ExtraBanda;
    double LarguraDesenho, LarguraCaixa;
    std::vector<double> Colunas, Separadores;
  };

  // Landscape forms title their boxes in a rotated strip at the box's left.
  virtual bool TitulosGirados() const { return false; }
  virtual relatorio::TOrientacao Orientacao() const { return relatorio::TOrientacao::Retrato; }
  // Width of a receipt stub printed along page 1's side (0: above or below).
  virtual double LarguraCanhotoLateral() const { return 0; }
  virtual TBlocoPagina BlocoCanhotoLateral(double /*altura*/) { return {}; }
  virtual TFormaDANFe Forma() const { return TFormaDANFe::Retrato; }
  virtual TLayoutGrade LayoutGrade(bool duplicatas) const;
  virtual double AlturaMemoInformacoes() const { return 120; }
  // Height above a box taken by its title.
  double TopoSecao() const { return TitulosGirados() ? 0 : 11; }
  static constexpr double kFaixaTitulo = 24;
  // Draws a section's title and gives the rectangle of its box.
  QRectF Secao(relatorio::TPintor& p, const QRectF& r, const std::string& titulo,
               const std::string& tituloGirado, double alturaCaixa) const;
  tela::TTela SecaoTela(relatorio::TPintor& p, const QRectF& r, const std::string& titulo,
                        const std::string& tituloGirado, double alturaCaixa) const;
  // Drawing in `larguraDesenho` layout pixels stretched to the block's width.
  tela::TTela Tela(relatorio::TPintor& p, const QRectF& r, double larguraDesenho = 742) const {
    return tela::TTela(p, r, r.width() / larguraDesenho);
  }
  QFont FonteLegendaGirada() const;
  TBlocoPagina BlocoCelulas(std::string titulo, std::string tituloGirado,
                            std::vector<std::vector<TCelula>> linhas);

  // Fonts of the form by the component's font settings.
  QFont FonteLegenda() const;   // box captions
  QFont FonteTitulo() const;    // section titles
  QFont FonteValor() const;     // box values
  QFont FonteItem() const;      // item table
  QFont FonteInformacoes() const;

  // Blocks; each returns its height and drawing.
  TBlocoPagina BlocoCanhoto();
  TBlocoPagina BlocoDivisao();
  TBlocoPagina BlocoEmitente();
  TBlocoPagina BlocoDestinatario();
  TBlocoPagina BlocoLocal(bool entrega);
  TBlocoPagina BlocoFatura();
  TBlocoPagina BlocoGrade(bool duplicatas);
  TBlocoPagina BlocoImposto();
  TBlocoPagina BlocoTransporte();
  TBlocoPagina BlocoCanceladaDenegada();
  TBlocoPagina BlocoAvisoContingencia();
  // Width of the item table's layout (742; landscape 998).
  virtual double LarguraLinhaItens() const { return 742; }
  // One field of an item line.
  struct TCampoItem {
    double x, w;
    std::string texto;
    int alinhamento;
  };
  // Unit, quantity and unit value by ImprimeValor.
  struct TUnidadeItem {
    std::string unidade, quantidade, unitario;
  };
  TUnidadeItem TextosUnidade(const TProd& prod) const;
  // An item line of the given fields and dividers, as tall as its texts.
  // With fAlturaMaximaItem set and a line taller than it, the line keeps the
  // fields' first lines that fit and leaves the rest in fRestoItem.
  TBlocoPagina LinhaItem(int item, std::vector<TCampoItem> campos, std::vector<double> divisores,
                         double alturaMinima);
  struct TRestoItem {
    std::vector<TCampoItem> campos;
    std::vector<double> divisores;
  };
  double fAlturaMaximaItem = 0;  // 0: an item line is as tall as its texts
  // Page whose item header is the first (page 1's blocks may push it on):
  // the headers after it are captioned as a continuation.
  int fPaginaInicioItens = 1;
  std::optional<TRestoItem> fRestoItem;
  virtual TBlocoPagina BlocoCabecalhoItens();
  virtual TBlocoPagina BlocoItem(int item);
  virtual TBlocoPagina BlocoInfAdItem(int item);
  TBlocoPagina BlocoISSQN();
  TBlocoPagina BlocoDadosAdicionais();
  TBlocoPagina BlocoContinuacao(const std::string& texto);

  // Preparation: everything decided once before the pages are laid out.
  void Preparar();

  TIdentificacaoDANFe fId;
  QImage fLogo;
  QImage fMarcaDagua;
  std::string fInfCompl;      // additional text on page 1
  std::string fContinuacao;   // the rest, in the continuation box
  bool fDescontoVisivel = true;
  TColunasValores fColunas;
  int fAlturaLinhaItem = 12;
  int fH = 30;       // row height of the boxes
  double fFx = 1.0;  // page 1's stretch of the layout, for measuring texts
};

}  // namespace vizu
