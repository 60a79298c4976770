// The product-sale tests' shared seed and sale.
#include "invoice/VendaTeste.h"

#include <QDateTime>
#include <QFileInfo>

#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "invoice/TotaisICMSTeste.h"
#include "webservices/PKITeste.h"

namespace vizu::teste {

// Seeds the test database with what a configured office holds: an issuer in
// São Paulo with the test certificate, one product at 10.00, its tax row for
// CFOP 5.102 and its approximate-tax rates.
void SemearVendaProduto(TDados& dados) {
  // Runs each statement at once, binding every value of v by position to the parameter of the same
  // index, so :P0 takes v[0].
  auto exec = [&](const QString& sql, const QVariantList& v = {}) {
    TConsulta q(dados, sql);
    for (int i = 0; i < v.size(); ++i) q.SetParametro(i, v[i]);
    q.Executar();
  };
  // With no where clause the update sets these fields on every Emitente row; the certificate
  // serial comes from the test PKI's CNPJ certificate, and Ambiente '2' matches the environment
  // the later checks use.
  exec("update Emitente set Endereco='RUA DAS FLORES', Numero='100', Bairro='CENTRO', CodMunicipio=3550308, "
       "Municipio='SAO PAULO', Cep='01001000', IE='110042490114', Fone='1133334444', CPais=1058, "
       "SerirCert=:P0, tipoCertificado='A1', FonteInforma='EMPRESA', Campo_1='0', VisualizaDANFE='I', "
       "NumeroNFHomolg=1, NumeroNFProd=1, Ambiente='2'",
       {QString::fromStdString(Pki().cnpj.serie)});
  // Product 1's NCM is the one the ibpt row below carries, and the tax row below refers to the
  // same product code and CFOP.
  exec("insert into produtos (Codigo, Descricao, Unidade, NCM, OrigemP, Preco) "
       "values (1, 'PRODUTO TESTE', 'UN', '84713012', '0', 10)");
  exec("insert into Tb_TribProduto (Id_produto, Cfop, Cst_Icms, Aliq_Icms, Aliq_IcmsFE, Cst_Pis, Aliq_Pis, "
       "Cst_Cofins, Aliq_Cofins, Cst_IPI, Aliq_IPI, cEnqIPI, pFCP) "
       "values (1, '5.102', 'CST00', 18, 12, 'pis01', 1.65, 'cof01', 7.6, 'ipi53', 0, '999', 0)");
  exec("insert into ibpt (ncm, nacionalfederal, importadosfederal, estadual, municipal) "
       "values ('84713012', 13.45, 15.45, 18, 0)");
  exec("insert into CADCFOP (CFOP, OBS_FIXA, Descricao) values ('5.102', 'VENDA DE MERCADORIA', 'VENDA')");
  // Opened after the seed so the issuer query reads the rows just updated.
  dados.QEmitente.Abrir();
}

// The sale typed on the screen: 4 units at 10.00, CFOP 5.102, to a
// contributor in the issuer's state.
TDadosVendaProduto VendaDeQuatroUnidades() {
  TDadosVendaProduto v;
  v.numeroNota = "000000001";
  v.naturezaOperacao = "VENDA DE MERCADORIA";
  v.cfop = "5.102";
  v.ufEmitente = "SP";
  v.municipioEmitente = "SAO PAULO";
  v.destNome = "CLIENTE TESTE LTDA";
  v.destCnpjCpf = "11444777000161";
  v.destIE = "111222333444";
  v.destIndicadorIE = "1";
  v.destEndereco = "AVENIDA PAULISTA";
  v.destNumero = "1000";
  v.destBairro = "BELA VISTA";
  v.destCep = "01310-100";
  v.destUF = "SP";
  v.destMunicipio = "SAO PAULO";
  v.destCodMunicipio = "3550308";
  v.volumes = "1";
  // One item: product 1, quantity 4 at unit price 10, total 40, with CFOP 5.102 as in the seeded
  // tax row.
  v.itens = {{1, "PRODUTO TESTE", 4, 10, 40, 0, {}, {}, "5.102"}};
  return v;
}

void ConferirNotaArquivadaEscrita(TDados& dados, const QString& chave) {
  // The XML is looked for in the folder RetornaPastaXml gives for environment 2 and a fixed date,
  // named by the access key plus -nfe.xml; both total checks read the same file content.
  const QString arquivo = RetornaPastaXml(dados, "2", QDate(2024, 3, 10)) + chave + "-nfe.xml";
  ASSERT_TRUE(QFileInfo::exists(arquivo)) << arquivo.toStdString();
  const std::string xml = LerArquivo(arquivo.toStdString());
  ConferirTotaisEscritos(xml);
  ConferirTotaisICMS(xml);
}

int InutilizacaoConcedida(TDados& dados, int numero) {
  TNumerosInutilizados n;
  n.cnpjEmitente = dados.QEmitente.Texto("Cnpj");
  n.ambiente = "2";
  // A one-number range, first and last both numero, in environment 2 with a fixed protocol;
  // whatever MarcarNumerosInutilizados returns is passed back as is.
  n.inicial = n.final_ = numero;
  n.protocolo = "135240000000099";
  n.motivo = QString::fromUtf8("Inutilização de número homologado");
  n.recebimento = QDateTime::currentDateTime();
  return MarcarNumerosInutilizados(dados, n);
}

}  // namespace vizu::teste
