// The landscape DANFE: one NF-e on A4 sheets turned sideways, the receipt
// stub down the left (or right) edge of page 1 in rotated text, the boxes
// titled by rotated captions, and a wider item table with the EAN and the
// ICMS ST columns. Everything it does not change is the portrait form's.
#pragma once

#include "danfe/VIZuNFeDANFeRLRetrato.h"

namespace vizu {

class TfrlDANFeRLPaisagem : public TfrlDANFeRLRetrato {
 protected:
  bool TitulosGirados() const override { return true; }
  relatorio::TOrientacao Orientacao() const override { return relatorio::TOrientacao::Paisagem; }
  TFormaDANFe Forma() const override { return TFormaDANFe::Paisagem; }
  TLayoutGrade LayoutGrade(bool duplicatas) const override;
  double AlturaMemoInformacoes() const override { return 88; }
  double LarguraCanhotoLateral() const override { return 57 + 16; }
  TBlocoPagina BlocoCanhotoLateral(double altura) override;
  TBlocoPagina BlocoCabecalhoItens() override;
  TBlocoPagina BlocoItem(int item) override;
  double LarguraLinhaItens() const override { return 998; }

 private:
  // The item table's columns in its 998-pixel layout.
  struct TColunasPaisagem {
    double codigoX, codigoW, eanX, eanW, descricaoX, descricaoW;
    bool ean = false;
    TColunasValores valores;  // right-panel positions
  };
  TColunasPaisagem Colunas() const;
};

}  // namespace vizu
