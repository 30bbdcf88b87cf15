import { useEffect, useState } from 'react';
import { FileWarning } from 'lucide-react';
import { Badge, Button, Card, CardContent, CardHeader, CardTitle } from '@/ui';
import type { PageProps } from '@/core/page-registry';
import type { ComplianceAlerts, ExpiringDocument } from '@/data/compliance/expiring-documents';

export type LicenceAlertService = Pick<ComplianceAlerts, 'getExpiringDocuments'>;

/**
 * "Licences to Renew": documents that expired or expire within 30 days. Shows nothing when none
 * do, or for a role that may not see the documents.
 */
export function LicenceAlerts({
  service,
  setPage,
}: Pick<PageProps, 'setPage'> & { service: LicenceAlertService }) {
  const [docs, setDocs] = useState<ExpiringDocument[]>([]);
  useEffect(() => {
    let live = true;
    void service.getExpiringDocuments().then((list) => live && setDocs(list));
    return () => {
      live = false;
    };
  }, [service]);
  if (docs.length === 0) return null;
  return (
    <Card>
      <CardHeader className="flex-row items-center justify-between">
        <CardTitle>Licences to Renew ({docs.length})</CardTitle>
        <Button size="sm" variant="ghost" onClick={() => setPage('documents')}>
          <FileWarning aria-hidden /> Open Documents
        </Button>
      </CardHeader>
      <CardContent>
        <ul aria-label="Licences to Renew" className="grid gap-1 text-sm sm:grid-cols-2">
          {docs.map((d) => (
            <li key={d.id} className="flex items-center justify-between gap-2">
              <span className="truncate">
                {d.doc_type} {d.doc_number && `(${d.doc_number})`}
              </span>
              <Badge variant={d.status === 'expired' ? 'destructive' : 'warning'}>
                {d.status_text}
              </Badge>
            </li>
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}
