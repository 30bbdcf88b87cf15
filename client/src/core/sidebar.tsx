import { ChevronRight, MapPin, Plus, Search, UtensilsCrossed, X } from 'lucide-react';
import { Suspense, lazy, useState } from 'react';
import { Badge } from '../ui/badge';
import { Button } from '../ui/button';
import { cn } from '../ui/cn';
import { Tooltip } from '../ui/tooltip';
import { filterNavGroups } from './modules';
import type { AppModule } from './modules';
import type { Session } from './session';
import type { UserMenuProps } from './user-menu';

// The popover parts load as their own chunk right after the shell appears; until then a
// look-alike button stands in, so the first paint needs no positioning engine.
const OutletSwitcher = lazy(() => import('./outlet-switcher'));
const UserMenu = lazy(() => import('./user-menu'));

function OutletPlaceholder({ session }: { session: Session }) {
  const selected = session.locations.find((l) => l.id === session.selectedLocationId);
  return (
    <button
      type="button"
      disabled
      aria-label="Select Outlet Location"
      className="flex h-9 w-full items-center gap-2 rounded-md border border-input px-3 text-sm"
    >
      <MapPin className="size-4 shrink-0 opacity-70" aria-hidden />
      <span className="truncate">{selected?.name ?? 'Select Outlet'}</span>
    </button>
  );
}

function UserMenuPlaceholder({ session, collapsed }: UserMenuProps) {
  return (
    <button
      type="button"
      disabled
      aria-label="User menu"
      className="flex w-full items-center gap-2 p-2"
    >
      <span className="flex size-8 items-center justify-center rounded-full bg-module text-sm font-bold text-white">
        {(session.user.first_name?.[0] ?? 'U').toUpperCase()}
      </span>
      {!collapsed && (
        <span className="truncate text-sm font-semibold">{session.user.first_name}</span>
      )}
    </button>
  );
}

export interface SidebarProps {
  session: Session;
  collapsed: boolean;
  activeModule: AppModule;
  activePageId: string;
  expanded: ReadonlySet<string>;
  onModuleClick: (module: AppModule) => void;
  onPageClick: (module: AppModule, pageId: string) => void;
  onQuickPos: () => void;
  onExpand: () => void;
  onSelectLocation: (id: number) => void;
  onCheckUpdates: () => void;
  onLogout: () => void;
  /** Locks the terminal for a PIN sign-in; absent where PIN sign-in is not offered. */
  onLock?: () => void;
  /** Whether the acting role may open a page; pages it may not are not listed. */
  canOpenPage?: (pageId: string) => boolean;
}

function ModuleTile({ module, size = 'sm' }: { module: AppModule; size?: 'sm' | 'md' }) {
  const Icon = module.icon;
  return (
    <span
      className={cn(
        'flex shrink-0 items-center justify-center rounded-md text-white',
        size === 'sm' ? 'size-7' : 'size-8',
      )}
      style={{ background: module.themeGradient }}
    >
      <Icon className="size-4" aria-hidden />
    </span>
  );
}

export function SidebarBody(props: SidebarProps) {
  const { session, collapsed, activeModule, activePageId, expanded } = props;
  const [search, setSearch] = useState('');
  const searching = search.trim() !== '';
  const groups = filterNavGroups(search, props.canOpenPage);
  const businessName = session.business?.name;

  return (
    <div className="flex h-full flex-col bg-sidebar text-sidebar-foreground">
      <div className={cn('flex items-center gap-2 p-3', collapsed && 'justify-center px-1')}>
        <Tooltip content="Zelmora RMS (Click to expand)" side="right" disabled={!collapsed}>
          <button
            type="button"
            aria-label="Zelmora RMS"
            onClick={collapsed ? props.onExpand : undefined}
            className="flex size-9 shrink-0 items-center justify-center rounded-lg bg-gradient-to-br from-blue-500 via-indigo-500 to-purple-600 text-white"
          >
            <UtensilsCrossed className="size-5" aria-hidden />
          </button>
        </Tooltip>
        {!collapsed && (
          <div className="min-w-0">
            <div className="flex items-center gap-1.5 font-bold tracking-wide">
              ZELMORA <Badge variant="module">PRO</Badge>
            </div>
            <div className="truncate text-xs opacity-70">{businessName || 'Multi-Outlet ERP'}</div>
          </div>
        )}
      </div>

      {!collapsed && (
        <div className="flex flex-col gap-2 px-3 pb-2">
          {session.locations.length > 0 && (
            <Suspense fallback={<OutletPlaceholder session={session} />}>
              <OutletSwitcher session={session} onSelect={props.onSelectLocation} />
            </Suspense>
          )}
          <Button variant="module" onClick={props.onQuickPos}>
            <Plus /> Quick POS Terminal
          </Button>
          <div className="relative">
            <Search
              className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 opacity-60"
              aria-hidden
            />
            <input
              type="search"
              value={search}
              onChange={(e) => setSearch(e.target.value)}
              placeholder="Search modules & menus..."
              className="h-8 w-full rounded-md border border-sidebar-border bg-transparent pr-8 pl-8 text-sm placeholder:opacity-60 focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
            />
            {search && (
              <button
                type="button"
                aria-label="Clear search"
                onClick={() => setSearch('')}
                className="absolute top-1/2 right-2 -translate-y-1/2 opacity-60 hover:opacity-100"
              >
                <X className="size-4" />
              </button>
            )}
          </div>
        </div>
      )}

      <nav aria-label="Modules" className="flex-1 overflow-y-auto px-2 pb-2">
        {groups.map(({ group, modules }) => (
          <div key={group.id} className="mt-3" role="group" aria-label={group.label}>
            {!collapsed && (
              <div className="px-2 pb-1 text-[10px] font-semibold tracking-wider opacity-60">
                {group.label}
              </div>
            )}
            {modules.map((m) => {
              const isActive = m.id === activeModule.id;
              const open = !collapsed && (searching || expanded.has(m.id));
              const row = (
                <button
                  type="button"
                  aria-expanded={collapsed ? undefined : open}
                  aria-label={collapsed ? m.name : undefined}
                  onClick={() => props.onModuleClick(m)}
                  className={cn(
                    'flex w-full items-center gap-2 rounded-md border-l-2 border-transparent p-1.5 text-left text-sm hover:bg-sidebar-accent',
                    isActive && 'bg-sidebar-accent font-semibold',
                    collapsed && 'justify-center',
                  )}
                  style={isActive ? { borderLeftColor: m.themeColor } : undefined}
                >
                  <ModuleTile module={m} />
                  {!collapsed && (
                    <>
                      <span className="min-w-0 flex-1 truncate">{m.name}</span>
                      <Badge variant="secondary">{m.items.length}</Badge>
                      <ChevronRight
                        className={cn(
                          'size-4 opacity-60 transition-transform',
                          open && 'rotate-90',
                        )}
                        aria-hidden
                      />
                    </>
                  )}
                </button>
              );
              return (
                <div key={m.id} data-module={m.id}>
                  {collapsed ? (
                    <Tooltip
                      side="right"
                      content={
                        <div>
                          <div className="font-semibold" style={{ color: m.themeColor }}>
                            {m.name}
                          </div>
                          <div className="opacity-70">{m.tagline}</div>
                        </div>
                      }
                    >
                      {row}
                    </Tooltip>
                  ) : (
                    row
                  )}
                  {open && (
                    <ul className="mt-0.5 mb-1 ml-5 border-l border-sidebar-border pl-2">
                      {m.items.map((p) => {
                        const current = isActive && p.id === activePageId;
                        const PageIcon = p.icon;
                        return (
                          <li key={p.id}>
                            <button
                              type="button"
                              aria-current={current ? 'page' : undefined}
                              onClick={() => props.onPageClick(m, p.id)}
                              className={cn(
                                'flex w-full items-center gap-2 rounded-md px-2 py-1 text-left text-[13px] hover:bg-sidebar-accent',
                                current && 'font-bold',
                              )}
                              style={current ? { color: m.themeColor } : undefined}
                            >
                              <PageIcon className="size-3.5 shrink-0" aria-hidden />
                              <span className="truncate">{p.label}</span>
                            </button>
                          </li>
                        );
                      })}
                    </ul>
                  )}
                </div>
              );
            })}
          </div>
        ))}
      </nav>

      <div className="border-t border-sidebar-border p-2">
        <Suspense fallback={<UserMenuPlaceholder session={session} collapsed={collapsed} />}>
          <UserMenu
            session={session}
            collapsed={collapsed}
            onCheckUpdates={props.onCheckUpdates}
            onLogout={props.onLogout}
            onLock={props.onLock}
          />
        </Suspense>
      </div>
    </div>
  );
}
