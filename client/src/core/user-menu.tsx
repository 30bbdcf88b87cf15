import { Download, Lock, LogOut, Moon, Sun } from 'lucide-react';
import { Badge } from '../ui/badge';
import { Button } from '../ui/button';
import { cn } from '../ui/cn';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from '../ui/dropdown-menu';
import { Tooltip } from '../ui/tooltip';
import type { Session } from './session';
import { useTheme } from './theme';

export interface UserMenuProps {
  session: Session;
  collapsed: boolean;
  onCheckUpdates?: () => void;
  onLogout?: () => void;
  /** Shown as "Lock" when given: hands the terminal to the next member's PIN. */
  onLock?: () => void;
}

export default function UserMenu({
  session,
  collapsed,
  onCheckUpdates,
  onLogout,
  onLock,
}: UserMenuProps) {
  const { theme, setTheme } = useTheme();
  const { user, business } = session;
  const initial = (user.first_name?.[0] ?? 'U').toUpperCase();
  const fullName = [user.first_name, user.last_name].filter(Boolean).join(' ');
  const outlet = session.locations.find((l) => l.id === session.selectedLocationId);
  const avatar = (
    <span className="flex size-8 shrink-0 items-center justify-center rounded-full bg-module text-sm font-bold text-white">
      {initial}
    </span>
  );

  return (
    <DropdownMenu>
      <Tooltip
        content={`${user.first_name || 'User'} (${user.role || 'Staff'})`}
        side="right"
        disabled={!collapsed}
      >
        <DropdownMenuTrigger asChild>
          <button
            type="button"
            aria-label="User menu"
            className={cn(
              'flex w-full items-center gap-2 rounded-md p-2 text-left hover:bg-sidebar-accent',
              collapsed && 'justify-center p-1',
            )}
          >
            {avatar}
            {!collapsed && (
              <span className="min-w-0 flex-1">
                <span className="block truncate text-sm font-semibold">{fullName}</span>
                <span className="block truncate text-xs opacity-70">
                  {user.role || 'Manager'} • {business.name || 'Zelmora'}
                </span>
              </span>
            )}
          </button>
        </DropdownMenuTrigger>
      </Tooltip>
      <DropdownMenuContent side={collapsed ? 'right' : 'top'} align="start" className="w-64">
        <div className="flex items-center gap-2 p-2">
          {avatar}
          <div className="min-w-0">
            <div className="truncate text-sm font-semibold">{fullName}</div>
            <div className="truncate text-xs text-muted-foreground">
              {user.email || user.role || 'Active Session'}
            </div>
          </div>
        </div>
        <DropdownMenuSeparator />
        <div className="flex items-center justify-between gap-2 px-2 py-1.5 text-sm">
          <span>Outlet</span>
          <Badge variant="module" className="max-w-40 truncate">
            {outlet?.name ?? 'Main Location'}
          </Badge>
        </div>
        <DropdownMenuSeparator />
        <div className="flex items-center justify-between gap-2 px-2 py-1.5 text-sm">
          <span>Theme</span>
          <div className="flex gap-1">
            <Button
              size="sm"
              variant={theme === 'light' ? 'primary' : 'outline'}
              aria-pressed={theme === 'light'}
              onClick={() => setTheme('light')}
            >
              <Sun /> Light
            </Button>
            <Button
              size="sm"
              variant={theme === 'dark' ? 'primary' : 'outline'}
              aria-pressed={theme === 'dark'}
              onClick={() => setTheme('dark')}
            >
              <Moon /> Dark
            </Button>
          </div>
        </div>
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={onCheckUpdates}>
          <Download /> Check for Updates
        </DropdownMenuItem>
        <DropdownMenuSeparator />
        {onLock && (
          <DropdownMenuItem onSelect={onLock}>
            <Lock /> Lock
          </DropdownMenuItem>
        )}
        <DropdownMenuItem destructive onSelect={onLogout}>
          <LogOut /> Log out
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
