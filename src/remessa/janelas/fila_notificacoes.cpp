/*
 * Turns a queued NF-e e-mail into the record TF_Notify7 takes, with its tags and one attachment,
 * and returns that writer's answer.
 */
#include "remessa/janelas/fila_notificacoes.h"

#include "forms/notify7.h"

bool TFilaNotificacoesNotify7::Enfileira(const TNotificacaoXML& n)
{
    TF_Notify7 notificador(dono_);
    TNotificacoes notificacao;
    notificacao.chave = n.chave;
    notificacao.tabela = n.tabela;
    notificacao.remetente = n.remetente;
    notificacao.destinatario = n.destinatario;
    notificacao.assunto = n.assunto;
    notificacao.mensagem = n.mensagem;
    notificacao.idProcesso = n.idProcesso;
    notificacao.codigoEmpresa = n.codigoEmpresa;
    for (const auto& [variavel, valor] : n.tags)
        notificacao.Entidade.adicionarTag(variavel, valor);
    TAnexo anexo;
    anexo.nomeArquivo = n.nomeAnexo;
    anexo.caminhoArquivo = n.caminhoAnexo;
    anexo.tamanhoArquivo = n.tamanhoAnexo;
    anexo.idEntidade = 0;
    notificacao.ListaAnexos.push_back(anexo);
    // The record is passed by address and dies with this function, so it has to be used up within
    // the call.
    return notificador.notificar({&notificacao});
}
