import {
  Activity,
  AlertTriangle,
  Eye,
  LayoutGrid,
  Layers,
  MapPin,
  Pencil,
  Plus,
  RefreshCw,
  Trash2,
  UtensilsCrossed,
} from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { useOptionalSession } from '@/core/session';
import { menuService, type Menu, type MenuService } from '@/data/menu/menu-service';
import {
  Badge,
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  cn,
  FormDialog,
} from '@/ui';
import type { MenuPageProps } from '../menu-page-props';
import { itemNeedsAttention } from '../menu-rules';
import { usePageData } from '../use-page-data';
import { CreateMenuDialog } from './create-menu-dialog';

type DashboardService = Pick<
  MenuService,
  'getMenus' | 'getMenuItems' | 'getAuditLogs' | 'createMenu' | 'deleteMenu'
>;

const pad = (n: number) => String(n).padStart(2, '0');
/** Two-digit hour and minute in local time. */
function clockTime(timestamp: string): string {
  const d = new Date(timestamp);
  return Number.isNaN(d.getTime()) ? '' : `${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

function StatCard({
  title,
  figure,
  caption,
  icon,
  onClick,
}: {
  title: string;
  figure: ReactNode;
  caption: string;
  icon: ReactNode;
  onClick?: () => void;
}) {
  const body = (
    <CardContent className="flex items-start justify-between gap-3 pt-4">
      <div>
        <div className="text-xs font-medium text-muted-foreground">{title}</div>
        <div className="text-2xl font-black" data-testid={`figure-${title}`}>
          {figure}
        </div>
        <div className="text-xs text-muted-foreground">{caption}</div>
      </div>
      <div className="text-module">{icon}</div>
    </CardContent>
  );
  if (!onClick) return <Card>{body}</Card>;
  return (
    <Card className="p-0">
      <Button variant="ghost" size="block" className="h-auto p-0" onClick={onClick}>
        {body}
      </Button>
    </Card>
  );
}

/** The module's home: counts, the configured menus and the newest changes. */
export function MenuDashboard({
  navigate,
  service = menuService,
}: Pick<MenuPageProps, 'navigate'> & { service?: DashboardService }) {
  const outlets = useOptionalSession()?.locations.length ?? 4;
  const [creating, setCreating] = useState(false);
  const [deleting, setDeleting] = useState<Menu | null>(null);
  const [deleteBusy, setDeleteBusy] = useState(false);
  const [deleteError, setDeleteError] = useState('');
  const { data, loading, reload } = usePageData(
    async () => {
      const [menus, items, audit] = await Promise.all([
        service.getMenus(true),
        service.getMenuItems(),
        service.getAuditLogs(),
      ]);
      return { menus, items, audit };
    },
    { menus: [], items: [], audit: [] },
  );
  const active = data.menus.filter((m) => m.status === 'active').length;

  const confirmDelete = async () => {
    if (!deleting) return;
    setDeleteBusy(true);
    setDeleteError('');
    const done = await service.deleteMenu(deleting.id);
    setDeleteBusy(false);
    if (!done) {
      setDeleteError('The menu could not be deleted. Try again.');
      return;
    }
    setDeleting(null);
    await reload();
  };
  const attention = data.items.filter(itemNeedsAttention).length;

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <div className="flex items-center gap-2">
            <h1 className="text-2xl font-bold">Menu Management Dashboard</h1>
            <Badge variant="module">ZELMORA Enterprise</Badge>
          </div>
          <p className="text-sm text-muted-foreground">
            Overview of omnichannel menus, active channels, items needing attention &amp; live
            activity log.
          </p>
        </div>
        <div className="ml-auto flex items-center gap-2">
          <Button variant="outline" disabled={loading} onClick={() => void reload()}>
            <RefreshCw className={cn(loading && 'animate-spin')} /> Refresh
          </Button>
          <Button variant="module" onClick={() => setCreating(true)}>
            <Plus /> Create New Menu
          </Button>
        </div>
      </div>

      <div className="grid gap-3 sm:grid-cols-2 xl:grid-cols-4">
        <StatCard
          title="Total Menus"
          figure={data.menus.length}
          caption={`${active} Active Menus Live`}
          icon={<Layers />}
        />
        <StatCard
          title="Total Catalog Dishes"
          figure={data.items.length}
          caption="Across all categories & variants"
          icon={<UtensilsCrossed />}
        />
        <StatCard
          title="Needs Attention"
          figure={attention}
          caption="Missing price, tax or variant data"
          icon={<AlertTriangle />}
          onClick={() => navigate('menu_items', { filter: 'attention' })}
        />
        <StatCard
          title="Pricing Matrix"
          figure={`${outlets} ${outlets === 1 ? 'Outlet' : 'Outlets'}`}
          caption="Multi-location channel pricing active"
          icon={<MapPin />}
          onClick={() => navigate('menu_pricing')}
        />
      </div>

      <div className="grid gap-4 xl:grid-cols-3">
        <Card className="xl:col-span-2">
          <CardHeader className="flex-row flex-wrap items-start justify-between">
            <div>
              <CardTitle>Configured Menus</CardTitle>
              <CardDescription>
                Channel-specific &amp; time-based menu lists published across locations.
              </CardDescription>
            </div>
            <Button variant="outline" size="sm" onClick={() => navigate('menu_builder')}>
              <LayoutGrid /> Open Menu Builder Workspace
            </Button>
          </CardHeader>
          <CardContent className="overflow-x-auto">
            <table className="w-full text-sm" aria-label="Configured Menus">
              <thead>
                <tr className="border-b border-border text-left text-xs text-muted-foreground uppercase">
                  <th className="p-2">Menu Name</th>
                  <th className="p-2">Type / Channel</th>
                  <th className="p-2">Status</th>
                  <th className="p-2">Categories</th>
                  <th className="p-2">Items</th>
                  <th className="p-2">Actions</th>
                </tr>
              </thead>
              <tbody>
                {data.menus.map((m) => (
                  <tr key={m.id} className="border-b border-border">
                    <td className="p-2 font-medium">{m.name}</td>
                    <td className="p-2 capitalize">{m.type.replace('_', ' ')}</td>
                    <td className="p-2">
                      {m.status === 'active' ? (
                        <Badge variant="success">● Active Live</Badge>
                      ) : (
                        <Badge variant="secondary">Inactive Draft</Badge>
                      )}
                    </td>
                    <td className="p-2">{m.category_count ?? 0}</td>
                    <td className="p-2">{m.item_count ?? 0}</td>
                    <td className="flex gap-1 p-2">
                      <Button
                        size="icon-sm"
                        variant="ghost"
                        title="Open in Builder"
                        aria-label="Open in Builder"
                        onClick={() => navigate('menu_builder', { menuId: m.id })}
                      >
                        <Pencil />
                      </Button>
                      <Button
                        size="icon-sm"
                        variant="ghost"
                        title="Live Preview"
                        aria-label="Live Preview"
                        onClick={() => navigate('menu_preview', { menuId: m.id })}
                      >
                        <Eye />
                      </Button>
                      <Button
                        size="icon-sm"
                        variant="ghost"
                        title="Delete Menu"
                        aria-label={`Delete ${m.name}`}
                        onClick={() => {
                          setDeleteError('');
                          setDeleting(m);
                        }}
                      >
                        <Trash2 />
                      </Button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </CardContent>
        </Card>

        <Card>
          <CardHeader className="flex-row items-center justify-between">
            <CardTitle className="flex items-center gap-2">
              <Activity className="size-4" /> Audit &amp; Activity Trail
            </CardTitle>
            <Button variant="link" size="sm" onClick={() => navigate('menu_audit')}>
              View All
            </Button>
          </CardHeader>
          <CardContent>
            <ul className="flex flex-col gap-3" aria-label="Recent menu changes">
              {data.audit.slice(0, 7).map((entry) => (
                <li key={entry.id} className="border-l-2 border-module pl-3 text-sm">
                  <div className="flex justify-between gap-2">
                    <span className="font-medium">{entry.entity_name}</span>
                    <span className="text-xs text-muted-foreground">
                      {clockTime(entry.timestamp)}
                    </span>
                  </div>
                  <div className="text-muted-foreground">{entry.change_summary}</div>
                  <div className="text-xs text-muted-foreground">By {entry.user_name}</div>
                </li>
              ))}
            </ul>
          </CardContent>
        </Card>
      </div>

      <FormDialog
        open={deleting !== null}
        onOpenChange={(open) => {
          if (!open) setDeleting(null);
        }}
        title="Delete Menu"
        description={`Delete "${deleting?.name ?? ''}"? Its ${deleting?.item_count ?? 0} dishes and categories stay in the catalogue; only their place on this menu goes.`}
        submitLabel="Delete Menu"
        onSubmit={() => void confirmDelete()}
        busy={deleteBusy}
        error={deleteError}
      >
        {null}
      </FormDialog>
      <CreateMenuDialog
        open={creating}
        onOpenChange={setCreating}
        onCreate={async (fields) => {
          await service.createMenu(fields);
          await reload();
        }}
      />
    </div>
  );
}

export default function Page({ navigate }: MenuPageProps) {
  return <MenuDashboard navigate={navigate} />;
}
