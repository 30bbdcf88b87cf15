import { Plus, ShieldCheck } from 'lucide-react';
import { useState } from 'react';
import { useAccess } from '@/core/access';
import type { PageProps } from '@/core/page-registry';
import { Button } from '@/ui';
import { adminService } from './admin-service';
import type { AdminApi } from './admin-parts';
import { AuditView } from './audit-view';
import { DocumentsView } from './documents-view';
import { HoursView } from './hours-view';
import { OutletsView } from './outlets-view';
import { PrintersView } from './printers-view';
import { StaffView } from './staff-view';

/**
 * The owner's control page: staff and their PINs, outlets, printers, hours, licences and the
 * manager audit trail, one view per page id of the module.
 */
export function AdminPage({ pageId, service = adminService }: PageProps & { service?: AdminApi }) {
  const [adding, setAdding] = useState(false);
  const access = useAccess();
  const addButton =
    pageId === 'user_management' && access.can('staff.manage')
      ? 'Add Staff Member'
      : pageId === 'location_settings' && access.can('outlet.manage')
        ? 'Add Outlet Branch'
        : null;

  return (
    <div className="space-y-4 p-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="flex items-center gap-2 text-2xl font-bold">
            <ShieldCheck className="size-6 text-module" aria-hidden /> Restaurant Admin &amp; Staff
            Controls
          </h1>
          <p className="text-sm text-muted-foreground">
            Staff PIN logins, restaurant outlets, bill receipt printers, and FSSAI licenses
          </p>
        </div>
        {addButton && (
          <Button variant="module" onClick={() => setAdding(true)}>
            <Plus /> {addButton}
          </Button>
        )}
      </div>
      {pageId === 'user_management' && (
        <StaffView service={service} adding={adding} setAdding={setAdding} />
      )}
      {pageId === 'location_settings' && (
        <OutletsView service={service} adding={adding} setAdding={setAdding} />
      )}
      {pageId === 'receipt_printer' && <PrintersView service={service} />}
      {pageId === 'operating_hours' && <HoursView service={service} />}
      {pageId === 'documents' && <DocumentsView service={service} />}
      {pageId === 'system_audit' && <AuditView service={service} />}
    </div>
  );
}

export default AdminPage;
