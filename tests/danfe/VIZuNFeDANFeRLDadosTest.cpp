// The DANFE forms' texts and sizes decided before drawing: status marks by
// protocol status and emission type, number masks, grid and column sizes,
// the invoice strip and the split of the additional text.
#include "danfe/VIZuNFeDANFeRLDados.h"

#include <gtest/gtest.h>

#include "foundation/util/VIZuUtilDateTime.h"

namespace vizu {
namespace {

void PreencherNota(TNFe& nfe) {
  nfe.infNFe.ID = "NFe35230911222333000181550010000001231123456780";
  nfe.infNFe.Versao = 4.00;
  nfe.Ide.nNF = 123;
  nfe.Ide.serie = 1;
  nfe.Ide.natOp = "VENDA";
  nfe.Ide.tpNF = tnSaida;
  nfe.Ide.dEmi = EncodeDate(2023, 9, 16) + EncodeTime(14, 5, 9, 0);
  nfe.Ide.tpAmb = taProducao;
  nfe.Ide.tpEmis = teNormal;
  nfe.Dest.xNome = "CLIENTE";
  nfe.Total.ICMSTot.vNF = Currency::Parse("1000.5");
}

// One row of expected results. When statusVisivel is false the status text goes unchecked, and
// when faixa is true the strip must carry the same text as status.
struct CasoStatus {
  const char* nome;
  int cStat;
  bool cancelada;
  TfscTipoEmissao tpEmis;
  TfscTipoAmbiente tpAmb;
  bool statusVisivel;
  const char* status;
  bool faixa;
  const char* legenda;
  bool protocoloVisivel;
  int linhasPortal;
  const char* marca;  // "" when no mark is shown
};

// Every row gets the same xMotivo, and only the rejected row (cStat 539) expects it as status
// text. Homologation shows its own mark only when authorized; an unsent note in homologation gets
// the not-protocolled mark instead. FSDA without a protocol keeps the protocol visible under the
// "DADOS DA NF-E" legend.
TEST(DANFeRLIdentificacao, MarcasPorStatusEEmissao) {
  const CasoStatus casos[] = {
      {"autorizada", 100, false, teNormal, taProducao, false, "", false,
       "PROTOCOLO DE AUTORIZAÇÃO DE USO", true, 3, ""},
      {"nao enviada", 0, false, teNormal, taProducao, true, "NF-E NÃO ENVIADA PARA SEFAZ", false,
       "PROTOCOLO DE AUTORIZAÇÃO DE USO", false, 0,
       "NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL"},
      {"nao enviada homologacao", 0, false, teNormal, taHomologacao, true,
       "NF-E NÃO ENVIADA PARA SEFAZ", false, "PROTOCOLO DE AUTORIZAÇÃO DE USO", false, 0,
       "NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL"},
      {"homologacao autorizada", 100, false, teNormal, taHomologacao, false, "", false,
       "PROTOCOLO DE AUTORIZAÇÃO DE USO", true, 3,
       "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL"},
      {"cancelada 135", 135, false, teNormal, taProducao, true, "NF-e CANCELADA", true,
       "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO", true, 3, ""},
      {"flag cancelada", 100, true, teNormal, taProducao, true, "NF-e CANCELADA", true,
       "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO", true, 3, ""},
      {"denegada 302", 302, false, teNormal, taProducao, true, "NF-e DENEGADA", true,
       "PROTOCOLO DE DENEGAÇÃO DE USO", true, 3, ""},
      {"rejeitada", 539, false, teNormal, taProducao, true, "Rejeicao: duplicidade", false,
       "PROTOCOLO DE AUTORIZAÇÃO DE USO", false, 3, ""},
      {"fsda sem protocolo", 0, false, teFSDA, taProducao, true, "", false, "DADOS DA NF-E", true,
       0, ""},
  };
  // A fresh note per row, so no field set for one case carries into the next; SCOPED_TRACE names
  // the failing row.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    PreencherNota(nfe);
    nfe.procNFe.cStat = c.cStat;
    nfe.procNFe.xMotivo = "Rejeicao: duplicidade";
    nfe.procNFe.nProt = "135230000000001";
    nfe.Ide.tpEmis = c.tpEmis;
    nfe.Ide.tpAmb = c.tpAmb;
    // The cancelled flag alone switches to the cancellation texts, as the "flag cancelada" row
    // with cStat 100 shows. The empty third argument leaves the protocol text to the note, and the
    // fourth is a 36-digit contingency key.
    const auto r = MontarIdentificacaoDANFe(nfe, c.cancelada, "", "123456789012345678901234567890123456");
    EXPECT_EQ(r.StatusVisivel, c.statusVisivel);
    if (c.statusVisivel) {
      EXPECT_EQ(r.StatusTexto, c.status);
    }
    EXPECT_EQ(r.FaixaVisivel, c.faixa);
    if (c.faixa) {
      EXPECT_EQ(r.FaixaTexto, c.status);
    }
    EXPECT_EQ(r.LegendaProtocolo, c.legenda);
    EXPECT_EQ(r.ProtocoloVisivel, c.protocoloVisivel);
    EXPECT_EQ(r.LinhasPortal, c.linhasPortal);
    // A mark is expected exactly when the row's marca is non-empty.
    EXPECT_EQ(r.MarcaVisivel, std::string(c.marca) != "");
    if (r.MarcaVisivel) {
      EXPECT_EQ(r.MarcaTexto, c.marca);
    }
  }
}

// Protocol value is nProt followed by dhRecbto as dd/mm/yyyy hh:mm:ss. In portrait the number is
// padded to nine digits and the series to three; ChaveFormatada groups the key in fours.
TEST(DANFeRLIdentificacao, ProtocoloContingenciaENumeros) {
  TNFe nfe;
  PreencherNota(nfe);
  nfe.procNFe.cStat = 100;
  nfe.procNFe.nProt = "135230000000001";
  nfe.procNFe.dhRecbto = EncodeDate(2023, 9, 16) + EncodeTime(14, 6, 0, 0);
  auto r = MontarIdentificacaoDANFe(nfe, false, "", "");
  EXPECT_EQ(r.ValorProtocolo, "135230000000001 16/09/2023 14:06:00");
  EXPECT_EQ(r.Numero, "Nº 000000123");
  EXPECT_EQ(r.Serie, "SÉRIE 001");
  EXPECT_EQ(r.Chave, "35230911222333000181550010000001231123456780");
  EXPECT_EQ(r.ChaveFormatada.substr(0, 10), "3523 0911 ");
  EXPECT_FALSE(r.AvisoContingenciaVisivel);
  // A non-empty third argument replaces the protocol text as given.
  EXPECT_EQ(MontarIdentificacaoDANFe(nfe, false, "PROTO DADO", "").ValorProtocolo, "PROTO DADO");

  // In landscape the nine-digit number is grouped in threes with dots, and the series is not
  // padded.
  nfe.Ide.nNF = 1234;
  nfe.Ide.serie = 2;
  r = MontarIdentificacaoDANFe(nfe, false, "", "", TFormaDANFe::Paisagem);
  EXPECT_EQ(r.Numero, "Nº 000.001.234");
  EXPECT_EQ(r.Serie, "SÉRIE 2");

  // FSDA with the contingency key given: the key is shown in groups of four in place of the
  // protocol. The notice and the entry line are built from dhCont and xJust.
  nfe.Ide.tpEmis = teFSDA;
  nfe.Ide.dhCont = EncodeDate(2023, 9, 16) + EncodeTime(10, 0, 0, 0);
  nfe.Ide.xJust = "SEFAZ FORA DO AR";
  r = MontarIdentificacaoDANFe(nfe, false, "", "351234567890123456789012345678901234");
  EXPECT_TRUE(r.SegundaBarraVisivel);
  EXPECT_EQ(r.ChaveContingencia, "351234567890123456789012345678901234");
  EXPECT_EQ(r.ValorProtocolo, "3512 3456 7890 1234 5678 9012 3456 7890 1234");
  EXPECT_EQ(r.LegendaProtocolo, "DADOS DA NF-E");
  EXPECT_TRUE(r.AvisoContingenciaVisivel);
  EXPECT_EQ(r.AvisoContingencia,
            "DANFE em Contingência - Impresso em decorrência de problemas técnicos");
  EXPECT_EQ(r.LinhaEntradaContingencia,
            "Data / Hora da entrada em contingência: 16/09/2023 10:00:00 Motivo contingência: "
            "SEFAZ FORA DO AR");

  // Landscape: a cancelled status marks the text only, no grey box.
  nfe.Ide.tpEmis = teNormal;
  // Emission goes back to normal first, so the FSDA legend no longer applies. In portrait the same
  // cStat 135 turns the strip on, as the "cancelada 135" row shows.
  nfe.procNFe.cStat = 135;
  r = MontarIdentificacaoDANFe(nfe, false, "", "", TFormaDANFe::Paisagem);
  EXPECT_EQ(r.StatusTexto, "NF-e CANCELADA");
  EXPECT_FALSE(r.FaixaVisivel);
}

// The stub summary shows only the issue date, the recipient's name and the total in Brazilian
// format (1000.5 becomes R$ 1.000,50). A non-empty custom summary replaces it whole.
TEST(DANFeRLIdentificacao, CanhotoEEndereco) {
  TNFe nfe;
  PreencherNota(nfe);
  EXPECT_EQ(TextoRecebemosDe("ACME LTDA"),
            "RECEBEMOS DE ACME LTDA OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADO AO "
            "LADO");
  EXPECT_EQ(TextoResumoCanhoto(nfe, ""),
            "EMISSÃO: 16/09/2023  -  DEST. / REM.: CLIENTE  -  VALOR TOTAL: R$ 1.000,50");
  EXPECT_EQ(TextoResumoCanhoto(nfe, "MEU RESUMO"), "MEU RESUMO");

  // The street is trimmed and a number of "0" is left out of the first line. The CEP 1310100 is
  // padded to eight digits as 01310-100. The lines come in the order address, phone, site.
  auto& e = nfe.Emit.EnderEmit;
  e.xLgr = " RUA A ";
  e.nro = "0";
  e.xBairro = "CENTRO";
  e.CEP = 1310100;
  e.xMun = "SAO PAULO";
  e.UF = "SP";
  e.fone = "1133334444";
  auto linhas = LinhasEnderecoEmitente(nfe, "www.x.com", "");
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_EQ(linhas[0], "RUA A - CENTRO - CEP:01310-100 - SAO PAULO - SP");
  EXPECT_EQ(linhas[1].substr(0, 5), "TEL: ");
  EXPECT_EQ(linhas[2], "www.x.com");
  // The number follows the street after ", ", the complement after the given separator. An
  // idEstrangeiro, when set, is the recipient's document.
  EXPECT_EQ(EnderecoComNumero("RUA B", "12", "SALA 3", " - "), "RUA B, 12 - SALA 3");
  nfe.Dest.idEstrangeiro = "X123";
  EXPECT_EQ(DocumentoDestinatario(nfe.Dest), "X123");
}

// The grid lists at most the cap given (60), so 61 duplicates print 60. The expected heights fit
// box = 27 + (rows - 1) × 13 with four per row: 5 duplicates make 2 rows and 27 + 13 = 40; 60 make
// 15 rows and 27 + 14 × 13 = 209. Band = box + 17.
TEST(DANFeRLGrades, DuplicatasEPagamentos) {
  struct Caso {
    int quantidade, impressas, caixa, banda;
  } casos[] = {{61, 60, 209, 226}, {5, 5, 40, 57}, {1, 1, 27, 44}, {4, 4, 27, 44}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.quantidade);
    TNFe nfe;
    for (int i = 0; i < c.quantidade; ++i) {
      auto* d = nfe.Cobr.Dup.New();
      d->nDup = std::to_string(i + 1);
      d->dVenc = EncodeDate(2023, 10, 16);
      d->vDup = Currency(10);
    }
    const auto g = MontarGradeDuplicatas(nfe, 60, 4, 13, 17);
    EXPECT_EQ(static_cast<int>(g.Celulas.size()), c.impressas);
    EXPECT_EQ(g.AlturaCaixa, c.caixa);
    EXPECT_EQ(g.AlturaBanda, c.banda);
    EXPECT_EQ(g.Celulas[0].Vencimento, "16/10/2023");
    EXPECT_EQ(g.Celulas[0].Valor, "10,00");
  }
  // Landscape: 12 duplicates in rows of five, 12 apart.
  TNFe doze;
  for (int i = 0; i < 12; ++i) doze.Cobr.Dup.New();
  const auto g = MontarGradeDuplicatas(doze, 15, 5, 12, 1);
  EXPECT_EQ(g.AlturaCaixa, 51);
  EXPECT_EQ(g.AlturaBanda, 52);

  // Seventeen payments against a cap of 16 leave 16 cells. For fpOutro the cell's Numero comes
  // from xPag, cut to its first 22 characters.
  TNFe pag;
  for (int i = 0; i < 17; ++i) {
    auto* p = pag.pag.New();
    p->tPag = fpOutro;
    p->xPag = "UMA DESCRICAO BEM MAIS LONGA QUE VINTE E DOIS";
    p->vPag = Currency(5);
  }
  const auto gp = MontarGradePagamentos(pag, 16, 4, 13, 17);
  ASSERT_EQ(gp.Celulas.size(), 16u);
  EXPECT_EQ(gp.Celulas[0].Numero, "UMA DESCRICAO BEM MAIS");
}

// From version 4.00 the invoice shows only with an nFat and a true second argument. The fourth
// argument true swaps "DADOS DA FATURA" for "Fatura".
TEST(DANFeRLFatura, PorVersaoEIndicador) {
  TNFe nfe;
  PreencherNota(nfe);
  auto f = MontarFaturaDANFe(nfe, true);
  EXPECT_FALSE(f.Visivel);  // 4.00 without an invoice number
  nfe.Cobr.Fat.nFat = "F1";
  nfe.Cobr.Fat.vOrig = Currency(100);
  nfe.Cobr.Fat.vLiq = Currency(100);
  f = MontarFaturaDANFe(nfe, true);
  EXPECT_TRUE(f.Visivel);
  EXPECT_EQ(f.LegendaPagamento, "");
  EXPECT_EQ(f.Pagamento, "DADOS DA FATURA");
  EXPECT_EQ(f.ValorOriginal, "100,00");
  EXPECT_FALSE(MontarFaturaDANFe(nfe, false).Visivel);
  EXPECT_EQ(MontarFaturaDANFe(nfe, true, TFormaDANFe::Retrato, true).Pagamento, "Fatura");

  // Before 4.00 the text comes from indPag, with the accented "À" only in landscape. Without nFat
  // the invoice stays hidden whatever the text.
  nfe.infNFe.Versao = 3.10;
  nfe.Ide.indPag = ipVista;
  EXPECT_EQ(MontarFaturaDANFe(nfe, true).Pagamento, "PAGAMENTO A VISTA");
  EXPECT_EQ(MontarFaturaDANFe(nfe, true, TFormaDANFe::Paisagem).Pagamento, "PAGAMENTO À VISTA");
  nfe.Ide.indPag = ipOutras;
  nfe.Cobr.Fat.nFat.clear();
  f = MontarFaturaDANFe(nfe, true);
  EXPECT_EQ(f.Pagamento, "OUTROS");
  EXPECT_FALSE(f.Visivel);
}

// The expected dividers step back by 116 from 460 when the tributes column shows, and by 144 from
// 573 when it does not. A zero tribute value or a false flag hides the column.
TEST(DANFeRLColunas, ImpostosEValores) {
  const auto com = MontarLinhaImpostos(10, true, 460, 573, 116, 144);
  EXPECT_TRUE(com.TributosVisivel);
  EXPECT_EQ(com.Divisores, (std::vector<int>{112, 228, 344, 460, 573}));
  const auto sem = MontarLinhaImpostos(0, true, 460, 573, 116, 144);
  EXPECT_FALSE(sem.TributosVisivel);
  EXPECT_EQ(sem.Divisores, (std::vector<int>{141, 285, 429, 573}));
  EXPECT_FALSE(MontarLinhaImpostos(10, false, 460, 573, 116, 144).TributosVisivel);

  TColunasValores padrao;
  padrao.Quantidade = {359, 45};
  padrao.ValorUnitario = {405, 50};
  padrao.Total = {455, 52};
  padrao.DivisorUnitario = 404;
  padrao.DivisorTotal = 455;
  const auto mostrado = MontarColunasValores(true, 359, 553, padrao);
  EXPECT_EQ(mostrado.LegendaQuantidade, "QUANT.");
  EXPECT_TRUE(mostrado.LegendaUnitarioSuperior);
  EXPECT_EQ(mostrado.LegendaTotal, "TOTAL");
  // Hidden: three equal parts of (553 - 359 - 12) / 3 = 60, the total
  // reaching the discount's right edge.
  const auto oculto = MontarColunasValores(false, 359, 553, padrao);
  // Each divider sits 2 past the part before it and each part starts 2 past its divider: 359 + 60
  // + 2 = 421, then 423 + 60 + 2 = 485. The total takes the 6 left over and is 66 wide.
  EXPECT_EQ(oculto.Quantidade.Largura, 60);
  EXPECT_EQ(oculto.DivisorUnitario, 421);
  EXPECT_EQ(oculto.ValorUnitario.X, 423);
  EXPECT_EQ(oculto.DivisorTotal, 485);
  EXPECT_EQ(oculto.Total.X, 487);
  EXPECT_EQ(oculto.Total.X + oculto.Total.Largura, 553);
  EXPECT_EQ(oculto.LegendaQuantidade, "QUANTIDADE");
  EXPECT_EQ(oculto.LegendaUnitario, "UNITÁRIO");
  EXPECT_EQ(oculto.LegendaTotal, "VALOR TOTAL");
  // The short legend is chosen at width 54 and the long one at 114.
  EXPECT_EQ(LegendaCodigo(54), "CÓDIGO DO PROD. / SERV.");
  EXPECT_EQ(LegendaCodigo(114), "CÓDIGO DO PRODUTO / SERVIÇO");
  EXPECT_EQ(LegendaDescricao(72), "DESCR. PROD. / SERV.");
}

// "um dois tres" takes 12 bytes, so the cut falls at the last blank that fits, and that blank is
// dropped. A newline also counts as a cut point. With no separator at all the first part is empty
// and the whole text moves on to the continuation.
TEST(DANFeRLInformacoes, DivisaoNaUltimaPalavraQueCabe) {
  // A memo that takes ten characters.
  const auto cabe = [](const std::string& s) { return s.size() <= 10; };
  auto d = DividirInformacoesComplementares("curto", cabe);
  EXPECT_EQ(d.Primeira, "curto");
  EXPECT_EQ(d.Continuacao, "");
  d = DividirInformacoesComplementares("um dois tres quatro", cabe);
  EXPECT_EQ(d.Primeira, "um dois");
  EXPECT_EQ(d.Continuacao, "tres quatro");
  d = DividirInformacoesComplementares("linha1\nlinha2 mais", cabe);
  EXPECT_EQ(d.Primeira, "linha1");
  EXPECT_EQ(d.Continuacao, "linha2 mais");
  d = DividirInformacoesComplementares("semnenhumseparadoraqui", cabe);
  EXPECT_EQ(d.Primeira, "");
  EXPECT_EQ(d.Continuacao, "semnenhumseparadoraqui");
  // Both CRLF and a lone CR become LF.
  EXPECT_EQ(QuebrasParaLF("a\r\nb\rc\nd"), "a\nb\nc\nd");
}

}  // namespace
}  // namespace vizu
