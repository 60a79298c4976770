// Texts of the simplified DANFE, the event report and the voiding report
// that are decided before drawing: message precedence, key slices, bands
// shown per event kind, the voiding range and footer.
#include <gtest/gtest.h>

#include "danfe/VIZuNFeDANFeRLDados.h"
#include "foundation/util/VIZuUtilDateTime.h"

namespace vizu {
namespace {

// The key's slices give the values checked below: "35" is the issuing state, "2309" becomes
// "09/23", "11222333000181" is the author's CNPJ, "55" the model, "001" the series and "000001234"
// the number.
constexpr const char* kChave = "35230911222333000181550010000012341123456780";

TEST(DANFeRLSimplificado, TitulosNumerosEMensagem) {
  TNFe nfe;
  nfe.Ide.nNF = 1234;
  nfe.Ide.serie = 1;
  nfe.Ide.tpAmb = taHomologacao;
  // Status 110 makes the denial legend and message win even though the environment is
  // homologation.
  nfe.procNFe.cStat = 110;
  nfe.procNFe.nProt = "P1";
  // A zero note total with taxes of 3 must still give a percentage, which is expected as "0,00%"
  // rather than a failure.
  nfe.Total.ICMSTot.vNF = Currency(0);
  nfe.Total.ICMSTot.vTotTrib = Currency(3);
  auto r = MontarSimplificadoDANFe(nfe, false, "", "EMITENTE");
  EXPECT_EQ(r.Titulo, "NF-e: 000.001.234");
  EXPECT_EQ(r.LinhaNumero, "Número: 000.001.234 - Série: 001");
  EXPECT_EQ(r.LegendaProtocolo, "Protocolo de Denegação de Uso");
  EXPECT_EQ(r.ValorProtocolo, "P1 ");
  EXPECT_TRUE(r.MensagemVisivel);
  EXPECT_EQ(r.Mensagem, "NF-e DENEGADA");  // not the homologation text
  EXPECT_EQ(r.Tributos, "Valor aprox. dos tributos: 3,00(0,00%)(Fonte: IBPT)");
  EXPECT_EQ(r.Emitente[0], "EMITENTE");
  EXPECT_EQ(r.LegendaCST, "Cst");

  // With no status, FS-DA contingency takes over the message; the lines that follow show
  // homologation coming next and production with normal emission hiding the message.
  nfe.procNFe.cStat = 0;
  nfe.Ide.tpEmis = teFSDA;
  r = MontarSimplificadoDANFe(nfe, false, "", "EMITENTE");
  EXPECT_EQ(r.Mensagem, "DANFE em Contingencia - impresso em decorrencia de problemas tecnicos");
  EXPECT_EQ(r.TipoEmissao, "CONTINGENCIA FS-DA");
  EXPECT_EQ(r.LegendaProtocolo, "Protocolo de Autorização:");

  nfe.Ide.tpEmis = teNormal;
  EXPECT_EQ(MontarSimplificadoDANFe(nfe, false, "", "E").Mensagem, "HOMOLOGAÇÂO - SEM VALOR FISCAL");
  nfe.Ide.tpAmb = taProducao;
  EXPECT_FALSE(MontarSimplificadoDANFe(nfe, false, "", "E").MensagemVisivel);

  TDetCollectionItem item;
  item.Prod.xProd = "PRODUTO";
  item.infAdProd = "LOTE 7";
  // The item's additional text follows the product after a blank line, prefixed with "InfAd: ".
  EXPECT_EQ(DescricaoItemSimplificado(item), "PRODUTO\n\nInfAd: LOTE 7");
  item.Imposto.ICMS.orig = oeNacional;
  item.Imposto.ICMS.CST = cst00;
  item.Imposto.ICMS.CSOSN = csosn102;
  // The origin "0" is joined to the CST ("00") under the normal regime and to the CSOSN ("102")
  // under the simple regime, giving 3 and 4 digits.
  EXPECT_EQ(CSTItem(item, crtRegimeNormal), "000");
  EXPECT_EQ(CSTItem(item, crtSimplesNacional), "0102");

  TenderDest e;
  e.xLgr = "RUA A";
  e.nro = "0";
  e.xBairro = "CENTRO";
  e.xMun = "CAMPINAS";
  e.UF = "SP";
  // The number "0" is left out of the address, which leaves just street, district and city/state.
  EXPECT_EQ(EnderecoSimplificado(e), "RUA A, CENTRO, CAMPINAS/ SP");
}

TEST(DANFeRLSimplificado, InformacoesDoPDF) {
  TNFe nfe;
  nfe.Ide.nNF = 1234;
  nfe.Ide.dEmi = EncodeDate(2023, 9, 16);
  nfe.Dest.xNome = "CLIENTE";
  nfe.Dest.CNPJCPF = "12345678909";
  nfe.Total.ICMSTot.vNF = Currency::Parse("1500.5");
  const auto i = InformacoesPDFNota("DANFE", nfe, true);
  EXPECT_EQ(i.Titulo, "DANFE - Nota fiscal nº 000.001.234");
  EXPECT_EQ(i.PalavrasChave,
            "Número:000.001.234; Data de emissão: 16/09/2023; Destinatário: CLIENTE; CNPJ: "
            "12345678909; Valor total: 1.500,50");
  EXPECT_EQ(InformacoesPDFNota("Inutilização", nfe, false).PalavrasChave.find("Valor total"),
            std::string::npos);
}

// One row per event kind: the expected title and whether each of the four bands shows.
struct CasoEvento {
  TfscTpEvento tipo;
  const char* titulo;
  bool justificativa, condicoes, legendaCorrecao, correcao;
};

TEST(DANFeRLEvento, BandasETitulosPorTipo) {
  const CasoEvento casos[] = {
      {teCCe, "CARTA DE CORREÇÃO ELETRÔNICA", false, true, true, true},
      {teCancelamento, "CANCELAMENTO DE NF-E", true, false, false, false},
      {teManifDestCiencia, "CIÊNCIA DA EMISSÃO/OPERAÇÃO", true, false, false, false},
      {teManifDestOperNaoRealizada, "OPERAÇÃO NÃO REALIZADA", true, false, false, false},
      {teEPECNFe, "EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA - EPEC", false, true, false, false},
      {teCancSubst, "CANCELAMENTO DE NF-E POR SUBSTITUIÇÃO", true, true, true, true},
      {teComprEntregaNFe, "NOME DO EVENTO", true, true, true, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.titulo);
    TInfEventoCollectionItem ev;
    ev.InfEvento.chNFe = kChave;
    ev.InfEvento.tpEvento = c.tipo;
    ev.InfEvento.detEvento.xJust = "MOTIVO";
    // With no note passed, ComNota is expected false for every kind.
    const auto r = MontarEventoDANFe(ev, nullptr);
    EXPECT_EQ(r.Titulo, c.titulo);
    EXPECT_EQ(r.JustificativaVisivel, c.justificativa);
    EXPECT_EQ(r.CondicoesVisivel, c.condicoes);
    EXPECT_EQ(r.LegendaCorrecaoVisivel, c.legendaCorrecao);
    EXPECT_EQ(r.CorrecaoVisivel, c.correcao);
    EXPECT_FALSE(r.ComNota);
  }
}

TEST(DANFeRLEvento, ChaveCorrecaoECondicoes) {
  TInfEventoCollectionItem ev;
  ev.InfEvento.chNFe = kChave;
  ev.InfEvento.tpEvento = teCCe;
  ev.InfEvento.tpAmb = taHomologacao;
  ev.InfEvento.nSeqEvento = 2;
  // Each semicolon in a correction becomes a line break.
  ev.InfEvento.detEvento.xCorrecao = "CAMPO A;CAMPO B";
  // The break after "com:" consumes its space, but a break at ";" keeps the following space, hence
  // the expected " II".
  ev.InfEvento.detEvento.SetxCondUso("regulada pelo art. 7, com: I - as variaveis; II - a correcao");
  ev.RetInfEvento.cStat = 135;
  ev.RetInfEvento.xMotivo = "Evento registrado";
  TNFe nfe;
  // The ID is "NFe" followed by the event's own key, so the note counts as this event's note and
  // its parties are filled in.
  nfe.infNFe.ID = std::string("NFe") + kChave;
  nfe.Emit.xNome = "EMITENTE";
  nfe.Emit.EnderEmit.xLgr = "RUA A";
  nfe.Emit.EnderEmit.nro = "10";
  nfe.Emit.EnderEmit.xCpl = "SALA 2";
  const auto r = MontarEventoDANFe(ev, &nfe);
  EXPECT_EQ(r.Modelo, "55");
  EXPECT_EQ(r.Serie, "001");
  EXPECT_EQ(r.Numero, "000.001.234");
  EXPECT_EQ(r.MesAno, "09/23");
  EXPECT_EQ(r.Orgao, "35");
  EXPECT_EQ(r.Ambiente, "HOMOLOGAÇÃO - SEM VALOR FISCAL");
  EXPECT_EQ(r.Evento, "110110");
  EXPECT_EQ(r.Sequencia, "2");
  EXPECT_EQ(r.Status, "135 - Evento registrado");
  EXPECT_EQ(r.Correcao, "CAMPO A\nCAMPO B");
  EXPECT_EQ(r.Condicoes, "regulada pelo art. 7, com:\nI - as variaveis\n II - a correcao");
  EXPECT_TRUE(r.ComNota);
  // The address is built as street, then ", " and the number, then a space and the complement.
  EXPECT_EQ(r.Emitente.Endereco, "RUA A, 10 SALA 2");
  EXPECT_EQ(r.Autor, "11.222.333/0001-81");
  // A note of another key is not the event's: its parties stay out.
  nfe.infNFe.ID = "NFe35230999888777000100550010000012341000012345";
  const auto outra = MontarEventoDANFe(ev, &nfe);
  EXPECT_FALSE(outra.ComNota);
  EXPECT_EQ(outra.Emitente.Nome, "");
  EXPECT_EQ(outra.Autor, "11.222.333/0001-81");

  // A key too short for its slices gives empty parts, never a fault.
  TInfEventoCollectionItem curto;
  curto.InfEvento.chNFe = "35";
  // Slices beyond a 2-character key come out empty, so the number mask leaves just its two dots.
  EXPECT_EQ(MontarEventoDANFe(curto, nullptr).Numero, "..");
  EXPECT_EQ(LinhaUsuarioImpressao(""), "");
  // 27 bytes because "Ã" takes two bytes in UTF-8 while the caption has 26 characters.
  EXPECT_EQ(LinhaUsuarioImpressao("ANA").substr(0, 27), "DATA / HORA DA IMPRESSÃO: ");
}

TEST(DANFeRLInutilizacao, FaixaProtocoloERodape) {
  TRetInutNFe ret;
  ret.cUF = 35;
  ret.tpAmb = taProducao;
  ret.ano = 23;
  ret.Modelo = 55;
  ret.Serie = 1;
  ret.nNFIni = 10;
  ret.nNFFin = 15;
  ret.cStat = 102;
  ret.xMotivo = "Inutilizacao de numero homologado";
  ret.nProt = "135230000000009";
  ret.xJust = std::string(60, 'J');
  // The arguments after the reply are the system name, the user and the project named in the
  // fallback footer.
  auto r = MontarInutilizacaoDANFe(ret, "SISTEMA X", "", "Projeto VIZu");
  EXPECT_EQ(r.Orgao, "35");
  EXPECT_EQ(r.Numeracao, "10 a 15");
  EXPECT_EQ(r.Status, "102 - Inutilizacao de numero homologado");
  // With no receipt time set, the protocol shows the zero date of the date type, 30/12/1899
  // 00:00:00.
  EXPECT_EQ(r.Protocolo, "135230000000009 30/12/1899 00:00:00");
  EXPECT_EQ(r.Justificativa.size(), 60u);  // printed whole
  EXPECT_EQ(r.Sistema, "SISTEMA X");
  EXPECT_EQ(MontarInutilizacaoDANFe(ret, "SISTEMA X", "ANA", "P").Sistema, "SISTEMA X - ANA");
  // A system name of only blanks counts as absent, so only the user is shown, without the " - ".
  EXPECT_EQ(MontarInutilizacaoDANFe(ret, " ", "ANA", "P").Sistema, "ANA");
  // With neither a system nor a user, the footer falls back to "Desenvolvido por" followed by the
  // project.
  EXPECT_EQ(MontarInutilizacaoDANFe(ret, "", "", "Projeto VIZu").Sistema,
            "Desenvolvido por Projeto VIZu");
  ret.nNFFin = 10;
  // A single-number range still prints both ends.
  EXPECT_EQ(MontarInutilizacaoDANFe(ret, "", "", "P").Numeracao, "10 a 10");
  // A reply without a CNPJ: nothing made up in its place.
  EXPECT_EQ(MontarInutilizacaoDANFe(ret, "", "", "P").CNPJ, "");
  ret.CNPJ = "11222333000181";
  EXPECT_EQ(MontarInutilizacaoDANFe(ret, "", "", "P").CNPJ, "11.222.333/0001-81");
}

}  // namespace
}  // namespace vizu
