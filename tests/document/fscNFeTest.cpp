/*
 * Checks the TNFe document model on its own, without a reader: defaults of new documents and
 * items, the layout version's fallback to 2.0, bounds and ownership in lists, and Assign as a deep
 * copy. TPreenchedor gives every field reached through VisitarCampos a value and every list two
 * items, so a filled document differs from a new one at every depth. Its counter starts at zero
 * for each instance, so two calls to DocumentoPreenchido give equal documents, which the copy
 * tests use as a reference. PrimeiraDiferenca returns the path of the first differing field, or ""
 * when there is none.
 */
#include "document/fscNFe.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace vizu {
namespace {

// Fills every listed field of a document with a value of its own that is not
// the default, and gives every list two items filled the same way. The same
// sequence of calls always produces the same document.
class TPreenchedor {
 public:
  template <class T>
  void Preencher(T& valor) {
    // Counted on every call, including lists and groups, before branching. Strings, money,
    // integers and floats each get a number that no earlier field in the same fill received.
    ++n_;
    if constexpr (ListaNFe<T>) {
      // A type that is both a list and a group, such as TpagCollection with its vTroco, has its
      // own fields filled before its items.
      if constexpr (GrupoNFe<T>) PreencherCampos(valor);
      // Cleared first, so filling a list that already has items still ends with exactly two.
      valor.Clear();
      for (int i = 0; i < 2; ++i) Preencher(*valor.New());
    } else if constexpr (GrupoNFe<T>) {
      PreencherCampos(valor);
    } else if constexpr (std::is_same_v<T, std::string>) {
      valor = "texto " + std::to_string(n_);
    } else if constexpr (std::is_same_v<T, TVersaoNFe>) {
      valor = 4.0;
    } else if constexpr (std::is_same_v<T, Currency>) {
      valor = Currency(n_);
    } else if constexpr (std::is_enum_v<T>) {
      // Every enum gets 1 regardless of the counter, so enum fields do not differ from one
      // another.
      valor = static_cast<T>(1);
    } else if constexpr (std::is_floating_point_v<T>) {
      valor = n_ + 0.5;
    } else {
      // Any other field type stops the build here instead of being left unfilled.
      static_assert(std::is_integral_v<T>, "field of an unexpected type");
      valor = n_;
    }
  }

 private:
  template <class O>
  struct TVisitante {
    TPreenchedor& p;
    O& objeto;
    template <class C, class M>
    void operator()(const char*, M C::*campo) {
      // Recurses through the member pointer, so nested groups and lists are filled depth first, in
      // the order VisitarCampos gives.
      p.Preencher(objeto.*campo);
    }
  };
  template <class O>
  void PreencherCampos(O& objeto) {
    TVisitante<O> v{*this, objeto};
    VisitarCampos<O>(v);
  }

  int n_ = 0;
};

std::unique_ptr<TNFe> DocumentoPreenchido() {
  auto nfe = std::make_unique<TNFe>();
  TPreenchedor().Preencher(*nfe);
  return nfe;
}

TEST(TNFeModelo, VersaoDoLayout) {
  struct Caso {
    double atribuida;
    double lida;
    const char* texto;
  };
  // 0 and -1 are read back as 2.0 and written as versao="2.00". 3.1 is written with two decimals
  // as "3.10".
  const Caso casos[] = {
      {0, 2.0, "versao=\"2.00\""},
      {-1, 2.0, "versao=\"2.00\""},
      {4, 4.0, "versao=\"4.00\""},
      {3.1, 3.1, "versao=\"3.10\""},
      {2, 2.0, "versao=\"2.00\""},
  };
  for (const auto& c : casos) {
    TNFe nfe;
    nfe.infNFe.Versao = c.atribuida;
    EXPECT_DOUBLE_EQ(c.lida, nfe.infNFe.Versao) << c.atribuida;
    EXPECT_EQ(c.texto, nfe.infNFe.VersaoStr()) << c.atribuida;
  }
}

TEST(TNFeModelo, NovoDocumentoTemOsPadroes) {
  TNFe nfe;
  EXPECT_DOUBLE_EQ(2.0, nfe.infNFe.Versao);
  // Reading gives 2.0 while the stored value stays 0, so only Armazenada shows that the version is
  // unset.
  EXPECT_EQ(0.0, nfe.infNFe.Versao.Armazenada());
  EXPECT_EQ(TfscCRT::crtRegimeNormal, nfe.Emit.CRT);
  EXPECT_EQ(1058, nfe.Emit.EnderEmit.cPais);
  EXPECT_EQ("BRASIL", nfe.Emit.EnderEmit.xPais);
  EXPECT_EQ(1058, nfe.Dest.EnderDest.cPais);
  EXPECT_EQ("BRASIL", nfe.Dest.EnderDest.xPais);
  // The pickup and delivery places have no country by default.
  EXPECT_EQ(0, nfe.Retirada.cPais);
  EXPECT_EQ("", nfe.Entrega.xPais);
  EXPECT_EQ(Currency(0), nfe.pag.vTroco);
  EXPECT_EQ(0, nfe.Ide.NFref.Count());
  EXPECT_EQ(0, nfe.autXML.Count());
  EXPECT_EQ(0, nfe.Det.Count());
  EXPECT_EQ(0, nfe.pag.Count());
  EXPECT_EQ(0, nfe.Transp.Vol.Count());
  EXPECT_EQ(0, nfe.Transp.Reboque.Count());
  EXPECT_EQ(0, nfe.Cobr.Dup.Count());
  EXPECT_EQ(0, nfe.InfAdic.obsCont.Count());
  EXPECT_EQ(0, nfe.cana.fordia.Count());
  EXPECT_EQ("", nfe.procNFe.nProt);
  EXPECT_EQ("", nfe.signature.URI);
}

TEST(TNFeModelo, ItensNovosTemOsPadroes) {
  TNFe nfe;
  TDetCollectionItem* det = nfe.Det.New();
  ASSERT_EQ(1, nfe.Det.Count());
  EXPECT_EQ(det, nfe.Det.Items(0));
  EXPECT_EQ(TfscIndEscala::ieNenhum, det->Prod.indEscala);
  EXPECT_EQ(Currency(0), det->Prod.vProd);
  EXPECT_EQ(0.0, det->Prod.vUnCom);
  EXPECT_EQ(0, det->Prod.DI.Count());
  EXPECT_EQ(0, det->Prod.comb.origComb.Count());
  EXPECT_EQ(Currency(0), det->Imposto.ICMS.vBC);

  TpagCollectionItem* pag = nfe.pag.Add();
  EXPECT_EQ(TfscIndicadorPagamento::ipNenhum, pag->indPag);
  // tBand starts at 255, not at 0.
  EXPECT_EQ(255, static_cast<int>(pag->tBand));

  TVolCollectionItem* vol = nfe.Transp.Vol.New();
  EXPECT_EQ(0, vol->Lacres.Count());
  vol->Lacres.New()->nLacre = "L1";
  // GetItem reaches the same item as Items. The seal added through vol is visible through the
  // list, so New returns the stored item itself.
  EXPECT_EQ("L1", nfe.Transp.Vol.GetItem(0)->Lacres.Items(0)->nLacre);
}

TEST(TNFeModelo, ListaForaDoIntervaloLevantaErro) {
  TNFe nfe;
  // Items(-1) throws. GetItem throws for 0 on an empty list and for 1 when the list has one item.
  EXPECT_ANY_THROW(nfe.Det.Items(-1));
  EXPECT_ANY_THROW(nfe.Det.GetItem(0));
  nfe.Det.New();
  EXPECT_NO_THROW(nfe.Det.GetItem(0));
  EXPECT_ANY_THROW(nfe.Det.GetItem(1));
}

TEST(TNFeModelo, SetItemTrocaEPossuiOItem) {
  TNFe nfe;
  nfe.Transp.Vol.New()->Lacres.New()->nLacre = "antigo";
  auto* novo = new TVolCollectionItem;
  novo->esp = "CAIXA";
  nfe.Transp.Vol.SetItem(0, novo);  // the replaced volume and its seals are freed
  EXPECT_EQ(1, nfe.Transp.Vol.Count());
  EXPECT_EQ("CAIXA", nfe.Transp.Vol.Items(0)->esp);
  EXPECT_EQ(0, nfe.Transp.Vol.Items(0)->Lacres.Count());
}

TEST(TNFeModelo, LimparDIsLiberaAsAdicoes) {
  TNFe nfe;
  TProd& prod = nfe.Det.New()->Prod;
  for (int i = 0; i < 3; ++i) {
    TDICollectionItem* di = prod.DI.New();
    di->adi.New()->nAdicao = i;
    di->adi.New()->nAdicao = i + 10;
  }
  prod.DI.Clear();  // the sanitizer build reports any leaked addition
  EXPECT_EQ(0, prod.DI.Count());
}

TEST(TNFeModelo, CombDescricao) {
  struct Caso {
    const char* tpComb;
    const char* descricao;
  };
  // The leading zero is optional: "2" and "02" give the same text. Codes outside the table, such
  // as "19" and "0", as well as the empty text and "2a", come back unchanged.
  const Caso casos[] = {
      {"02", "02 - GASOLINA"},
      {"2", "02 - GASOLINA"},
      {"1", "01 - ALCOOL"},
      {"18", "18 - GASOLINA/ELETRICO"},
      {"19", "19"},
      {"0", "0"},
      {"XX", "XX"},
      {"", ""},
      {"2a", "2a"},
  };
  for (const auto& c : casos) {
    TveicProd veic;
    veic.tpComb = c.tpComb;
    EXPECT_EQ(c.descricao, veic.CombDescricao()) << c.tpComb;
  }
}

TEST(TNFeModelo, PreenchedorAlcancaTodoGrupo) {
  // Guards the tests below: a filled document differs from a new one in
  // groups and lists at every depth.
  auto nfe = DocumentoPreenchido();
  EXPECT_EQ(2, nfe->Det.Items(1)->Prod.DI.Items(1)->adi.Count());
  EXPECT_EQ(2, nfe->Transp.Vol.Items(0)->Lacres.Count());
  EXPECT_EQ(2, nfe->Det.Items(0)->Prod.comb.origComb.Count());
  EXPECT_NE("", nfe->signature.X509Certificate);
  EXPECT_NE("", nfe->procNFe.XML_prot);
  EXPECT_NE(Currency(0), nfe->pag.vTroco);
  TNFe novo;
  // The first differing path is .infNFe.ID, so the fill changed the first field PrimeiraDiferenca
  // compares.
  EXPECT_EQ(".infNFe.ID", PrimeiraDiferenca(novo, *nfe));
}

TEST(TNFeModelo, AssignCopiaTudoEmArvoreIndependente) {
  auto origem = DocumentoPreenchido();
  TNFe copia;
  copia.Det.New();  // items already present are replaced, not kept
  copia.Det.New();
  copia.Det.New();
  copia.Assign(*origem);
  EXPECT_EQ("", PrimeiraDiferenca(*origem, copia));
  EXPECT_EQ(2, copia.Det.Count());
  EXPECT_NE(origem->Det.Items(0), copia.Det.Items(0));

  // Editing the copy leaves the source alone, at any depth.
  copia.Det.Items(1)->Prod.DI.Items(0)->adi.Items(1)->nDraw = "mudado";
  // Paths join field names with dots and put list indexes in brackets.
  EXPECT_EQ(".Det[1].Prod.DI[0].adi[1].nDraw", PrimeiraDiferenca(*origem, copia));
  copia.Det.Items(1)->Prod.DI.Items(0)->adi.Items(1)->nDraw =
      origem->Det.Items(1)->Prod.DI.Items(0)->adi.Items(1)->nDraw;
  copia.Transp.Vol.Items(0)->Lacres.New();
  // A list of a different size is reported as its .Count before any of its items.
  EXPECT_EQ(".Transp.Vol[0].Lacres.Count", PrimeiraDiferenca(*origem, copia));
  // Delete(2) drops the seal just added, making the copy equal to the source again before the
  // source is freed.
  copia.Transp.Vol.Items(0)->Lacres.Delete(2);

  // Freeing the source leaves the copy whole (the sanitizer build checks
  // that nothing of the copy pointed into the source).
  origem.reset();
  // A second fill gives a document equal to the freed source, so comparing against it checks that
  // the copy still holds every value.
  auto referencia = DocumentoPreenchido();
  EXPECT_EQ("", PrimeiraDiferenca(*referencia, copia));
}

TEST(TNFeModelo, AssignDeVersaoNaoDefinidaDaDois) {
  TNFe origem;
  TNFe copia;
  copia.infNFe.Versao = 4.0;
  copia.infNFe.Assign(origem.infNFe);
  // Assigning an unset version stores 2.0, not 0, so after Assign the copy's version counts as
  // set.
  EXPECT_DOUBLE_EQ(2.0, copia.infNFe.Versao.Armazenada());
}

TEST(TNFeModelo, AssignDeListaCopiaItensETroco) {
  TNFe nfe;
  nfe.pag.vTroco = Currency(7);
  nfe.pag.New()->xPag = "um";
  nfe.pag.New()->xPag = "dois";
  TpagCollection outra;
  outra.New();
  outra.Assign(nfe.pag);
  EXPECT_EQ(Currency(7), outra.vTroco);
  ASSERT_EQ(2, outra.Count());
  EXPECT_EQ("dois", outra.Items(1)->xPag);
  EXPECT_NE(nfe.pag.Items(1), outra.Items(1));
  outra.Assign(outra);  // self-assignment keeps everything
  EXPECT_EQ(2, outra.Count());

  TNFrefCollection refs;
  refs.New()->RefNFP.modelo = "04";
  TIde ide;
  // Assign works from a standalone TNFrefCollection into the list inside a TIde, and carries
  // nested groups such as RefNFP.
  ide.NFref.Assign(refs);
  EXPECT_EQ("04", ide.NFref.Items(0)->RefNFP.modelo);
}

TEST(TNFeModelo, AssignDeGrupoECopiaAssinaturaEProtocolo) {
  auto origem = DocumentoPreenchido();
  TNFe copia;
  copia.signature.URI = "antigo";
  copia.procNFe.Assign(origem->procNFe);
  copia.Emit.Assign(origem->Emit);
  EXPECT_EQ("", PrimeiraDiferenca(origem->procNFe, copia.procNFe));
  EXPECT_EQ("", PrimeiraDiferenca(origem->Emit, copia.Emit));
  // Assigning only these two groups leaves infNFe untouched, so the whole documents still differ
  // at .infNFe.ID.
  EXPECT_EQ(".infNFe.ID", PrimeiraDiferenca(*origem, copia));
  copia.Assign(*origem);
  // The full Assign replaces the signature, preset to another URI, with the source's values.
  EXPECT_EQ(origem->signature.DigestValue, copia.signature.DigestValue);
}

}  // namespace
}  // namespace vizu
