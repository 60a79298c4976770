// The distribution service end to end against the local authority: the
// request it receives (official schema), the documents built by the test
// and packed by the authority filed by kind, events saved only when asked,
// nothing written with saving off, a hostile name or key kept inside the
// target folder, NSUs past 2^31, and the replies that stop a call or not.
#include "webservices/services/VIZuNFeDistribuicao.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "webservices/DistribuicaoTeste.h"

namespace vizu {
namespace {

using autoridade::TRoteiro;
using autoridade::TServico;
using teste::DocZip;
using teste::kChaveTeste;
using teste::kCNPJInteressado;
using teste::LerArquivo;
using teste::MensagemDe;

const std::string kChaveDistribuida = kChaveTeste;
const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class DistribuicaoNaAutoridade : public teste::ServicosAuxiliaresNaAutoridade {
 protected:
  void Publicar() {
    sefaz->AdicionarDocumentoDistribuicao(kCNPJInteressado, teste::ResumoNFe(), "resNFe_v1.01.xsd");
    sefaz->AdicionarDocumentoDistribuicao(kCNPJInteressado, teste::ResumoEvento(), "resEvento_v1.01.xsd");
    sefaz->AdicionarDocumentoDistribuicao(kCNPJInteressado, teste::ProcNFe(), "procNFe_v4.00.xsd");
    sefaz->AdicionarDocumentoDistribuicao(kCNPJInteressado, teste::ProcEventoNFe(), "procEventoNFe_v1.00.xsd");
  }
  // The distribution message the authority received last.
  std::string UltimoPedido() {
    const auto registros = sefaz->Registros();
    return registros.empty() ? std::string() : registros.back().Mensagem;
  }
  TDistribuicaoDFe& Dist() { return nfe->WebServices().DistribuicaoDFe(); }
};

TEST_F(DistribuicaoNaAutoridade, PorUltimoNSUArquivaCadaDocumentoPeloSeuTipo) {
  Publicar();
  std::vector<std::string> log;
  nfe->OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
  nfe->Configuracoes().Arquivos().SalvarEvento = true;
  ASSERT_TRUE(nfe->DistribuicaoDFePorUltNSU(35, kCNPJInteressado, "0"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1],
            "Versão Layout: 1.01 \r\nAmbiente: 2 \r\nVersão Aplicativo: VIZU_AUTORIDADE_1.0 \r\nStatus Código: 138 \r\n"
            "Status Descrição: Documento localizado para o Destinatário \r\nResposta: 10/03/2024 12:00:00 \r\n"
            "Último NSU: 000000000000004 \r\nMáximo NSU: 000000000000004 \r\n");

  const auto registros = sefaz->Registros();
  ASSERT_EQ(registros.size(), 1u);
  const auto& r = registros[0];
  EXPECT_EQ(r.Servico, TServico::DistribuicaoDFe);
  EXPECT_EQ(r.Schema, "distDFeInt_v1.01.xsd");
  EXPECT_TRUE(r.SchemaValido) << r.ErroSchema;
  EXPECT_EQ(r.Cabecalho("SOAPAction"),
            "\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe/nfeDistDFeInteresse\"");
  EXPECT_NE(r.Corpo.find("<soap12:Body><nfeDistDFeInteresse xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                         "NFeDistribuicaoDFe\"><nfeDadosMsg><distDFeInt xmlns="),
            std::string::npos)
      << r.Corpo;
  EXPECT_EQ(r.Corpo.find("Header"), std::string::npos);
  EXPECT_EQ(r.Mensagem,
            "<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>2</tpAmb>"
            "<cUFAutor>35</cUFAutor><CNPJ>11444777000161</CNPJ><distNSU><ultNSU>000000000000000</ultNSU></distNSU>"
            "</distDFeInt>");

  TDistribuicaoDFe& d = Dist();
  EXPECT_EQ(d.retDistDFeInt().cStat, 138);
  EXPECT_EQ(d.retDistDFeInt().ultNSU, "000000000000004");
  EXPECT_EQ(d.Msg(), d.retDistDFeInt().xMotivo);
  const ListaDeTextos nomes = {kChaveDistribuida + "-resNFe.xml", "110111" + kChaveDistribuida + "01-resEventoNFe.xml", kChaveDistribuida + "-nfe.xml",
                               "110111" + kChaveDistribuida + "01-procEventoNFe.xml"};
  EXPECT_EQ(d.ListaArqs(), nomes);
  EXPECT_EQ(d.NomeArq(), nomes.back());
  EXPECT_EQ(nfe->Status(), stIdle);

  // Each document in the download folder as the authority handed it out,
  // with a declaration; the request and reply files beside them.
  const std::string salvar = pasta + "/salvar/";
  EXPECT_EQ(teste::ArquivosAbaixo(salvar),
            (std::set<std::string>{nomes[0], nomes[1], nomes[2], nomes[3], "20240310120000-con-dist-dfe.xml",
                                   "20240310120000-dist-dfe.xml"}));
  EXPECT_EQ(LerArquivo(salvar + nomes[0]), kDeclaracao + teste::ResumoNFe());
  EXPECT_EQ(LerArquivo(salvar + nomes[1]), kDeclaracao + teste::ResumoEvento());
  EXPECT_EQ(LerArquivo(salvar + nomes[2]), kDeclaracao + teste::ProcNFe());
  EXPECT_EQ(LerArquivo(salvar + nomes[3]), kDeclaracao + teste::ProcEventoNFe());
  // The summaries are the official kinds.
  std::string saida;
  EXPECT_EQ(teste::Executar("xmllint --noout --schema '" + teste::PastaSchemas() + "/resNFe_v1.01.xsd' '" + salvar +
                                nomes[0] + "' && xmllint --noout --schema '" + teste::PastaSchemas() +
                                "/resEvento_v1.01.xsd' '" + salvar + nomes[1] + "'",
                            &saida),
            0)
      << saida;

  // Past the last NSU: nothing new, and no names left from before.
  ASSERT_TRUE(nfe->DistribuicaoDFePorUltNSU(35, kCNPJInteressado, d.retDistDFeInt().ultNSU));
  EXPECT_EQ(d.retDistDFeInt().cStat, 137);
  EXPECT_TRUE(d.ListaArqs().empty());
}

TEST_F(DistribuicaoNaAutoridade, EventosSoComSalvarEventoENadaSemSalvar) {
  Publicar();
  ASSERT_TRUE(nfe->DistribuicaoDFePorUltNSU(35, kCNPJInteressado, "0"));
  EXPECT_EQ(teste::ArquivosAbaixo(pasta + "/salvar"),
            (std::set<std::string>{kChaveDistribuida + "-resNFe.xml", kChaveDistribuida + "-nfe.xml", "20240310120000-con-dist-dfe.xml",
                                   "20240310120000-dist-dfe.xml"}));

  teste::TesteComRaiz::TearDown();
  teste::TesteComRaiz::SetUp();
  nfe->Configuracoes().Arquivos().SetPathSalvar(pasta + "/salvar");
  nfe->Configuracoes().Arquivos().DownloadDFe.PathDownload.clear();
  nfe->Configuracoes().Arquivos().Salvar = false;
  nfe->Configuracoes().Arquivos().SalvarEvento = true;
  nfe->Configuracoes().Geral().Salvar = false;
  ASSERT_TRUE(nfe->DistribuicaoDFePorUltNSU(35, kCNPJInteressado, "0"));
  EXPECT_EQ(Dist().ListaArqs().size(), 4u);
  EXPECT_TRUE(teste::ArquivosAbaixo(pasta).empty());
}

TEST_F(DistribuicaoNaAutoridade, NomeEChaveHostisFicamDentroDaPasta) {
  // A summary whose issuer name and key try to climb out of the download
  // folder, with separation by name on.
  sefaz->AdicionarDocumentoDistribuicao(
      kCNPJInteressado, teste::ResumoNFe("../../../../fora/x", "../../..\x01/fora"), "resNFe_v1.01.xsd");
  auto& arquivos = nfe->Configuracoes().Arquivos();
  arquivos.DownloadDFe.PathDownload = pasta + "/salvar/down";
  arquivos.DownloadDFe.SepararPorNome = true;
  ASSERT_TRUE(nfe->DistribuicaoDFePorUltNSU(35, kCNPJInteressado, "0"));
  EXPECT_EQ(Dist().ListaArqs(), (ListaDeTextos{"forax-resNFe.xml"}));
  const auto todos = teste::ArquivosAbaixo(pasta);
  EXPECT_EQ(todos.count("salvar/down/fora/forax-resNFe.xml"), 1u);
  for (const std::string& a : todos) EXPECT_TRUE(a.starts_with("salvar/")) << a;
  EXPECT_FALSE(std::filesystem::exists(pasta + "/../fora"));
}

TEST_F(DistribuicaoNaAutoridade, NSUAcimaDe2A31VaiInteiro) {
  ASSERT_TRUE(nfe->DistribuicaoDFePorUltNSU(35, kCNPJInteressado, "3000000000"));
  EXPECT_NE(UltimoPedido().find("<distNSU><ultNSU>000003000000000</ultNSU></distNSU>"), std::string::npos)
      << UltimoPedido();
  // The authority has nothing after it and answers with the same NSU.
  EXPECT_EQ(Dist().retDistDFeInt().ultNSU, "000003000000000");

  ASSERT_TRUE(nfe->DistribuicaoDFePorNSU(35, kCNPJInteressado, "2147483648"));
  EXPECT_NE(UltimoPedido().find("<consNSU><NSU>000002147483648</NSU></consNSU>"), std::string::npos)
      << UltimoPedido();
  EXPECT_TRUE(sefaz->Registros().back().SchemaValido);
}

TEST_F(DistribuicaoNaAutoridade, PorChaveEPorNSU) {
  Publicar();
  ASSERT_TRUE(nfe->DistribuicaoDFePorNSU(35, kCNPJInteressado, "3"));
  EXPECT_EQ(Dist().ListaArqs(), (ListaDeTextos{kChaveDistribuida + "-nfe.xml"}));
  // The authority files the documents it authorised by key; the test's are
  // not, so the key finds nothing.
  ASSERT_TRUE(nfe->DistribuicaoDFePorChaveNFe(35, kCNPJInteressado, kChaveDistribuida));
  const auto r = sefaz->Registros().back();
  EXPECT_TRUE(r.SchemaValido) << r.ErroSchema;
  EXPECT_NE(r.Mensagem.find("<consChNFe><chNFe>" + kChaveDistribuida + "</chNFe></consChNFe>"), std::string::npos);
  EXPECT_EQ(Dist().retDistDFeInt().cStat, 137);
}

TEST_F(DistribuicaoNaAutoridade, RespostasQueParamOuNao) {
  std::vector<std::string> log;
  nfe->OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };

  // A rejection: the service answers false and the component raises its text.
  TRoteiro rejeicao;
  rejeicao.cStat = 656;
  rejeicao.xMotivo = "Rejeição: Consumo Indevido";
  sefaz->Roteirizar(TServico::DistribuicaoDFe, rejeicao);
  EXPECT_EQ(MensagemDe([&] { nfe->DistribuicaoDFePorUltNSU(35, kCNPJInteressado, "0"); }),
            "Rejeição: Consumo Indevido");
  EXPECT_EQ(nfe->Status(), stIdle);

  // A document of a kind this system does not know is logged and skipped.
  TRoteiro desconhecido;
  desconhecido.Mensagem = teste::RetDistDFeInt(
      138, DocZip("000000000000001", "resCTeNovo_v9.00.xsd", "<resCTeNovo/>") +
               DocZip("000000000000002", "resNFe_v1.01.xsd", teste::ResumoNFe()));
  sefaz->Roteirizar(TServico::DistribuicaoDFe, desconhecido);
  log.clear();
  ASSERT_TRUE(nfe->DistribuicaoDFePorUltNSU(35, kCNPJInteressado, "0"));
  EXPECT_EQ(Dist().ListaArqs(), (ListaDeTextos{kChaveDistribuida + "-resNFe.xml"}));
  EXPECT_FALSE(Dist().retDistDFeInt().docZip.GetItem(0)->Erro.empty());
  bool registrado = false;
  for (const auto& l : log) registrado = registrado || l.starts_with("Documento NSU 000000000000001 não lido: ");
  EXPECT_TRUE(registrado);

  // A corrupt document stops the call with the service's error text.
  TRoteiro corrompido;
  corrompido.Mensagem = teste::RetDistDFeInt(
      138, "<docZip NSU=\"000000000000005\" schema=\"resNFe_v1.01.xsd\">H4sIAAAA</docZip>");
  sefaz->Roteirizar(TServico::DistribuicaoDFe, corrompido);
  const std::string erro = MensagemDe([&] { nfe->DistribuicaoDFePorUltNSU(35, kCNPJInteressado, "0"); });
  EXPECT_TRUE(ComecaCom(erro, "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.\r\n"
                              "Documento NSU 000000000000005: "))
      << erro;
  EXPECT_EQ(nfe->Status(), stIdle);
}

}  // namespace
}  // namespace vizu
