import { apiClient } from '@/core/api-client';
import { readThrough } from '@/core/read-through';
import { tenantCache } from '@/core/scoped-cache';
import type { DataApi, DataCache } from '../deps';
import { isRecord, listAnswer } from '../normalize';

/** A licence document that has expired or expires within 30 days, in the server's words. */
export interface ExpiringDocument {
  id: number;
  doc_type: string;
  doc_number: string;
  expiry_date: string;
  status: 'expiring_soon' | 'expired';
  /** "Expired", "Expires today", "Expires in N days". */
  status_text: string;
  days_left: number;
}

/**
 * The documents of an answer that need renewing, soonest first. The server works the status out
 * on the outlet's own date; a row without one is left out rather than guessed.
 */
export function expiringDocuments(list: readonly unknown[]): ExpiringDocument[] {
  const out: ExpiringDocument[] = [];
  for (const raw of list) {
    if (!isRecord(raw) || (raw.status !== 'expiring_soon' && raw.status !== 'expired')) continue;
    out.push({
      id: Number(raw.id) || 0,
      doc_type: String(raw.doc_type ?? ''),
      doc_number: String(raw.doc_number ?? ''),
      expiry_date: String(raw.expiry_date ?? ''),
      status: raw.status,
      status_text: String(raw.status_text ?? ''),
      days_left: Number(raw.days_left) || 0,
    });
  }
  return out.sort((a, b) => a.days_left - b.days_left);
}

/**
 * The outlet's licences that need renewing, for the operations dashboard. A role that may not
 * see the documents, the demo and an unreachable server all give an empty list.
 */
export class ComplianceAlerts {
  constructor(
    private readonly api: DataApi,
    private readonly cache: DataCache,
  ) {}

  async getExpiringDocuments(): Promise<ExpiringDocument[]> {
    const outcome = await readThrough(this.api, this.cache, {
      key: 'compliance_expiring',
      ttlSeconds: 300,
      path: '/v2/compliance/documents',
      fromCache: (cached) => (Array.isArray(cached) ? expiringDocuments(cached) : undefined),
      map: (data) => {
        const list = listAnswer(data, 'documents');
        return list ? expiringDocuments(list) : undefined;
      },
      fallback: () => [],
      failure: 'Failed to fetch licence documents:',
    });
    return outcome.value;
  }
}

export const complianceAlerts = new ComplianceAlerts(apiClient, tenantCache);
