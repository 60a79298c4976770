// The stress notes of the DANFE tests.
#include "NotasEstresse.h"

#include <functional>

#include "FixturasDanfe.h"
#include "document/NFeTestFixtures.h"
#include "document/fscNFe.h"

namespace vizu::teste {

namespace {

void AutorizadaDaFixtura(TNFe& nfe) { LerFixturaDanfe("autorizada", nfe); }

// Words of varied length, each one different, so that a lost or repeated
// stretch shows.
void DuasMilPalavras(TNFe& nfe) {
  AutorizadaDaFixtura(nfe);
  static const char* raizes[] = {"MERCADORIA", "ENTREGA", "A", "CONFORME", "PEDIDO", "DE",
                                 "NUMERO", "TRANSPORTE", "SEGURADO", "OBS"};
  std::string texto;
  for (int i = 1; i <= 2000; ++i) {
    if (i > 1) texto += ' ';
    texto += raizes[i % 10];
    texto += std::to_string(i);
  }
  nfe.InfAdic.infCpl = texto;
}

// Homologation without a protocol: the status under the bar code and the
// "not sent" mark, with a text that fills the additional-data box.
void NaoEnviadaComTextoLongo(TNFe& nfe) {
  LerFixturaDanfe("homologacao", nfe);
  std::string texto;
  for (int i = 1; i <= 300; ++i) texto += (i > 1 ? " OBSERVACAO" : "OBSERVACAO") + std::to_string(i);
  nfe.InfAdic.infCpl = texto;
}

void PalavraDe600(TNFe& nfe) {
  AutorizadaDaFixtura(nfe);
  nfe.InfAdic.infCpl = std::string(600, 'X') + " FIM";
}

void ParcelasPagamentosVolumes(TNFe& nfe) {
  AutorizadaDaFixtura(nfe);
  nfe.Cobr.Dup.Clear();
  for (int i = 1; i <= 61; ++i) {
    TDupCollectionItem* dup = nfe.Cobr.Dup.New();
    dup->nDup = (i < 10 ? "00" : "0") + std::to_string(i);
    dup->dVenc = EncodeDateTime(2023 + (9 + i) / 12, (9 + i) % 12 + 1, 16, 0, 0, 0);
    dup->vDup = Currency::Parse("52.12");
  }
  nfe.pag.Clear();
  const TfscFormaPagamento formas[] = {fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito};
  for (int i = 0; i < 40; ++i) {
    TpagCollectionItem* p = nfe.pag.New();
    p->tPag = formas[i % 4];
    p->vPag = Currency::Parse("100.00") + i;
    if (p->tPag == fpCartaoCredito || p->tPag == fpCartaoDebito) {
      p->tpIntegra = tiPagNaoIntegrado;
      p->CNPJ = "11222333000181";
      p->tBand = bcVisa;
      p->cAut = "AUT" + std::to_string(i);
    }
  }
  nfe.Transp.Vol.Clear();
  for (int i = 1; i <= 6; ++i) {
    TVolCollectionItem* vol = nfe.Transp.Vol.New();
    vol->qVol = i;
    vol->esp = "CAIXA" + std::to_string(i);
    vol->marca = "MARCA" + std::to_string(i);
    vol->nVol = std::to_string(i) + "/6";
    vol->pesoL = Currency::Parse("10.5") * i;
    vol->pesoB = Currency::Parse("11.25") * i;
  }
}

void Itens(TNFe& nfe, int n, const std::function<std::string(int)>& codigo) {
  AutorizadaDaFixtura(nfe);
  nfe.Det.Clear();
  for (int i = 1; i <= n; ++i) {
    TDetCollectionItem& d = AdicionarItem(nfe, i);
    d.Prod.cProd = codigo(i);
    d.Prod.xProd = "PRODUTO " + std::to_string(i) + " DO TESTE DE VOLUME";
    d.Prod.qCom = i;
    d.Prod.qTrib = i;
    d.Prod.vUnCom = 12.34;
    d.Prod.vUnTrib = 12.34;
    d.Prod.vProd = Currency::Parse("12.34") * i;
  }
}

void NovecentosENoventaItens(TNFe& nfe) {
  Itens(nfe, 990, [](int i) { return "P" + std::to_string(10000 + i); });
}

// Sixty characters with no blank: digits and letters that differ from item
// to item at both ends. The first item's amounts run into hundreds of
// millions, wider than their columns at the usual type.
void CodigosDe60(TNFe& nfe) {
  Itens(nfe, 4, [](int i) {
    std::string c = "C" + std::to_string(i);
    while (c.size() < 58) c += static_cast<char>('0' + c.size() % 10);
    return c + "Z" + std::to_string(i);
  });
  TDetCollectionItem& d = *nfe.Det[0];
  d.Prod.qCom = Currency::Parse("98765.4321");
  d.Prod.qTrib = d.Prod.qCom;
  d.Prod.vUnCom = 1250.75;
  d.Prod.vUnTrib = 1250.75;
  d.Prod.vProd = Currency::Parse("123456789.12");
  d.Imposto.ICMS.vBC = Currency::Parse("123456789.12");
  d.Imposto.ICMS.vICMS = Currency::Parse("22222222.04");
}

void ItemCom14Linhas(TNFe& nfe) {
  Itens(nfe, 1, [](int) { return std::string("10015300336"); });
  std::string detalhes;
  for (int i = 1; i <= 14; ++i) {
    if (i > 1) detalhes += ";";
    detalhes += "DETALHE " + std::to_string(i) +
                " LOTE 2023-" + std::to_string(1000 + i) +
                " FABRICACAO 01/01/2023 VALIDADE 01/01/2026 QUANTIDADE DO LOTE " +
                std::to_string(10 * i);
  }
  nfe.Det[0]->infAdProd = detalhes;
}

// One item whose detail lines fill more than two pages: it starts on page 1
// and goes on over the next pages.
void ItemCom200Linhas(TNFe& nfe) {
  Itens(nfe, 2, [](int i) { return "L" + std::to_string(i); });
  std::string detalhes;
  for (int i = 1; i <= 200; ++i) {
    if (i > 1) detalhes += ";";
    detalhes += "SERIE " + std::to_string(100000 + i) + " DO APARELHO";
  }
  nfe.Det[0]->infAdProd = detalhes;
}

}  // namespace

const std::vector<TNotaEstresse>& NotasEstresse() {
  static const std::vector<TNotaEstresse> notas = {
      {"informacoes-2000-palavras", DuasMilPalavras},
      {"palavra-de-600-caracteres", PalavraDe600},
      {"61-parcelas-40-pagamentos-6-volumes", ParcelasPagamentosVolumes},
      {"990-itens", NovecentosENoventaItens, true},
      {"codigos-de-60-caracteres", CodigosDe60},
      {"item-com-14-linhas", ItemCom14Linhas},
      {"nao-enviada-com-texto-longo", NaoEnviadaComTextoLongo},
      {"item-com-200-linhas", ItemCom200Linhas},
  };
  return notas;
}

std::vector<std::string> CodigosDosItens(const TNFe& nfe) {
  std::vector<std::string> r;
  for (int i = 0; i < nfe.Det.Count(); ++i) r.push_back(nfe.Det[i]->Prod.cProd);
  return r;
}

}  // namespace vizu::teste
